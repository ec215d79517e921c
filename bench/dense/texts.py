"""The texts the parity and speed runs share: English, Korean and mixed, from one word
to past the model's length limit, with emoji, accents, odd spacing and control
characters. Deterministic (a fixed seed), so every run compares the same texts."""
import random

EN = ("the project decision was made after a long review of pricing cost release plan team "
      "meeting budget risk customer feedback kettle water faster deadline launch roadmap "
      "database index query latency memory graph search engine model vector question answer "
      "insight pattern goal blocker commitment hypothesis stake feeling concept idea").split()
KO = ("프로젝트 결정 가격 정책 비용 출시 계획 팀 회의 예산 위험 고객 피드백 주전자 물 마감 "
      "데이터베이스 색인 질문 답변 기억 그래프 검색 엔진 모델 벡터 통찰 목표 장애물 약속 가설 "
      "감정 개념 아이디어 오늘 내일 어제 회사 사람 문서 작업").split()
EMOJI = ["🙂", "🚀", "👍🏽", "❤️", "🇰🇷", "👨‍👩‍👧", "🔥", "✅", "😂", "🤖"]
ODD = ["Café au lait", "naïve résumé", "Straße", "ﬁnancial ﬂow", "ＦＵＬＬ　ＷＩＤＴＨ", "x\u00a0y",
       "tab\tseparated\tvalues", "line one\nline two", "  leading and trailing  ", "multiple   spaces",
       "e\u0301 combining", "Ångström", "中文混合 English", "日本語のテキスト", "Привет мир",
       "مرحبا بالعالم", "C++20 & SQLite3: v1.2.3-rc4", "user@example.com https://example.org/a?b=c",
       "", " ", "a", "?", "123456789", "ZEPHOL", "don't won't can't", "¡Hola! ¿Qué tal?",
       "\u200bzero\u200bwidth", "control\x07char", "soft\u00adhyphen", "ＡＢＣ１２３", "㈜ ㎞ ℃",
       "가", "각 각각 각각각", "ㅋㅋㅋㅋ", "ㄱㄴㄷ", "한글English섞인Text", "Pricing-Model v2 가격정책!"]


def sentence(rng, words, n):
    return " ".join(rng.choice(words) for _ in range(n))


def texts():
    rng = random.Random(20260101)
    out = list(ODD)
    for n in (1, 2, 3, 5, 8, 13, 21, 34, 55, 89):
        for _ in range(14):
            out.append(sentence(rng, EN, n).capitalize() + ".")
            out.append(sentence(rng, KO, n) + ".")
            mixed = [rng.choice(EN if rng.random() < 0.5 else KO) for _ in range(n)]
            out.append(" ".join(mixed))
    for _ in range(60):
        words = [rng.choice(EN + KO) for _ in range(rng.randint(2, 12))]
        for _ in range(rng.randint(1, 3)):
            words.insert(rng.randint(0, len(words)), rng.choice(EMOJI))
        out.append(" ".join(words))
    # Past the limit: cut at the model's maximum length.
    out.append(sentence(rng, EN, 600))
    out.append(sentence(rng, KO, 600))
    out.append(" ".join(rng.choice(EN + KO + EMOJI) for _ in range(600)))
    return out
