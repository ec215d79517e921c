// The hand-written questions of cross_lingual.h. Activity and aspect rows follow the
// order of english_tables() and korean_tables(); {S} is the speaker's name as the other
// language writes it, {T} the note's topic in the question's language (or described
// without its words).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "cross_lingual.h"
#include "tables.h"

namespace recall_bench {
namespace {

// english_tables().names in Hangul, and korean_tables().names in Latin letters.
const std::vector<std::string> kEnglishNamesInHangul = {
    "캐롤라인", "멜라니", "클로에", "다니엘", "호세", "파티마", "조지", "한나",
    "르네",     "요나스", "키란",   "로라",   "마커스", "조이", "올리버", "프리야"};
// Looked up by the speaker's position in korean_tables().names. Only the number of rows is checked
// against that table, so two swapped names would go unnoticed and ask about the wrong person.
const std::vector<std::string> kKoreanNamesInLatin = {
    "Minji", "Seojun", "Jiwoo", "Haeun", "Doyun", "Sua",   "Yejun",   "Jian",
    "Siwoo", "Seoyeon", "Juwon", "Harin", "Jiho",  "Yunseo", "Geonwoo", "Chaewon"};

// One per english_tables().activities entry. "씨는" follows every name: 씨 ends in a vowel.
const std::vector<std::string> kKoreanActivityQuestions = {
    "{S} 씨가 알아본 나이 든 강아지 입양 단체는 어디야?",
    "{S} 씨는 호수 풍경을 무슨 물감으로 그렸어?",
    "{S} 씨는 주말에 어디서 봉사활동을 해?",
    "{S} 씨가 호밀가루로 구운 빵 얘기 좀 해줘.",
    "{S} 씨는 무슨 달리기 대회를 준비했어?",
    "{S} 씨가 조카들한테 떠준 건 뭐야?",
    "{S} 씨 텃밭에는 어떤 채소를 심었어?",
    "{S} 씨는 앱으로 어떤 외국어를 배우고 있어?",
    "{S} 씨가 도서관에서 아이들한테 가르친 게임은?",
    "{S} 씨는 아들 축구팀에서 무슨 일을 해?",
    "{S} 씨가 병원을 도우려고 연 자선 달리기 행사는?",
    "{S} 씨가 고친 70년대 오토바이 얘기 알려줘.",
    "{S} 씨가 뒷마당에 지은 건 뭐야?",
    "{S} 씨는 습지에서 무엇을 사진으로 찍었어?",
    "{S} 씨가 걸은 해안 산책로는 어디야?",
    "{S} 씨는 동네 수영장에서 뭘 했어?",
    "{S} 씨는 교회 성가대에서 노래해?",
    "{S} 씨가 시내에서 배우는 춤은 뭐야?",
    "{S} 씨는 발표회에서 칠 피아노 곡을 직접 만들었어?",
    "{S} 씨는 기차에서 누구 얼굴을 그렸어?",
    "{S} 씨가 회사에서 이끌어 주는 후배 개발자들 얘기 해줘.",
    "{S} 씨는 적십자에서 헌혈했어?",
    "{S} 씨네 옛날 집 부엌 공사는 어떻게 됐어?",
    "{S} 씨가 국립공원에서 탐험한 곳은?",
    "{S} 씨 단편 소설이 잡지에 실렸어?",
    "{S} 씨는 오픈 마이크 무대에서 뭘 했어?",
    "{S} 씨가 만드는 지역 역사 팟캐스트 얘기 해줘.",
    "{S} 씨가 친구 빵집을 위해 만든 건 뭐야?",
    "{S} 씨가 빗물 배수구에서 구한 동물은?",
    "{S} 씨는 옛날 레코드판을 모아?",
    "{S} 씨는 리스본에서 누구를 만났어?",
    "{S} 씨는 야간 학교에서 무엇을 공부해?",
    "{S} 씨가 이웃들에게 만들어 준 디저트는?",
    "{S} 씨가 쓰는 등대 판타지 소설 얘기 해줘.",
    "{S} 씨가 카페에서 하는 독서 모임은 어때?",
    "{S} 씨는 버스로 남미 어디를 여행했어?",
    "{S} 씨는 형제들과 어디서 캠핑했어?",
    "{S} 씨가 입양한 은퇴한 경주견 이름이 뭐야?",
    "{S} 씨는 동네 공동 텃밭에서 뭘 길러?",
    "{S} 씨는 산 계곡에서 어떤 물고기를 잡았어?",
};

// One per korean_tables().activities entry.
const std::vector<std::string> kEnglishActivityQuestions = {
    "What did {S} find out about adopting elderly dogs?",
    "Where does {S} volunteer on weekends?",
    "Which race is {S} training for?",
    "What did {S} cook for the neighbours?",
    "What is {S} studying at night school?",
    "Where did {S} travel by bus?",
    "Which mountain did {S} hike?",
    "What stroke does {S} swim at the local pool?",
    "Did {S} write music for a recital?",
    "What did {S} photograph in the wetlands?",
    "Tell me about the old motorbike {S} fixed.",
    "What did {S} give to the Red Cross?",
    "How is {S}'s kitchen remodel going?",
    "Which caves did {S} explore?",
    "Where was {S}'s short story published?",
    "Does {S} do stand-up comedy?",
    "What is {S}'s podcast about?",
    "Who did {S} design a logo for?",
    "What animal did {S} rescue from a drain?",
    "Does {S} collect old records?",
    "Who did {S} visit in Lisbon?",
    "What kind of dog did {S} adopt?",
    "What fish did {S} catch in the valley stream?",
    "Where did {S} go camping with the brothers?",
    "Does {S} host a reading group at a cafe?",
    "Where is {S}'s family trip going?",
    "Which exam is {S} preparing for?",
    "What did {S} sort out in the storage room?",
    "Whose diary did {S} translate into English?",
    "What app is {S} building?",
    "What does {S} practise on the guitar?",
    "What did {S} learn about electric car subsidies?",
    "Which shelter does {S} support?",
    "Which village festival did {S} join?",
    "What does {S} teach children at the library?",
    "Whose soccer team does {S} coach?",
    "What did {S} design for the backyard?",
    "What is {S} growing in the vegetable patch?",
    "What did {S} knit for the nieces?",
    "What bread does {S} bake?",
};

// english_tables().topics in Korean, and one Korean question per english aspect. A noun
// always follows {T}, so no particle depends on the topic's last syllable.
const std::vector<std::string> kEnglishTopicsInKorean = {
    "오리온 앱", "정원 동호회", "가족 예산", "결혼식 준비", "독서 모임",
    "집 서버실", "뉴스레터",   "빵집 웹사이트", "축구 리그", "연구비 지원"};
// Row i asks about aspect i, once per topic: 12 rows and 10 topics make 120 questions. Row 5 with
// topic 0 becomes "오리온 앱 마감은 언제까지로 연기됐어?".
const std::vector<std::string> kKoreanAspectQuestions = {
    "{T} 서비스는 요즘 어느 회사 서버에서 돌아가?",
    "{T} 멤버십은 한 달에 얼마 내야 해?",
    "{T} 정기 회의 시간은 몇 분이야?",
    "{T} 자료는 얼마나 자주 복사해 두나요?",
    "{T} 운영 도우미는 몇 명 뽑았어?",
    "{T} 마감은 언제까지로 연기됐어?",
    "{T} 할 일은 어떤 도구로 관리해?",
    "{T} 예산 상한은 분기에 얼마야?",
    "{T} 소식은 어느 채널로 알려?",
    "{T} 계정 보안은 어떻게 강화했어?",
    "{T} 새 회원용 설명 자료가 있어?",
    "{T} 회원들은 설문에서 어떤 시간대를 원했어?",
};

// korean_tables().topics in English, and one English question per Korean aspect.
const std::vector<std::string> kKoreanTopicsInEnglish = {
    "Orion app",  "gardening group", "household account book", "wedding preparations",
    "reading group", "home lab",     "newsletter",             "bakery website",
    "football league", "research project"};
// The topics above carry no article, so a template that needs "the" before {T} has to supply it.
const std::vector<std::string> kEnglishAspectQuestions = {
    "Which hosting company runs the {T} servers now?",
    "What is the monthly fee for {T} members?",
    "How many minutes does the weekly {T} meeting take?",
    "How often are the {T} files backed up?",
    "How many helpers were recruited for the {T}?",
    "Until when was the {T} due date pushed back?",
    "Which tool tracks the {T} work?",
    "How much may the {T} spend each quarter?",
    "Through which channel are {T} notices sent?",
    "Do the {T} accounts use two-step verification?",
    "Is there a handbook for newcomers to the {T}?",
    "What did the {T} member poll find?",
};

// english_tables().topics described without their words, and one question per English
// aspect written without the words of that aspect's note.
const std::vector<std::string> kEnglishTopicsReworded = {
    "constellation-named phone software", "horticulture society", "household finances",
    "marriage ceremony preparations",     "reading circle",       "basement computer rack",
    "email bulletin",                     "patisserie online storefront",
    "football tournament",                "scientific funding award"};
// Each row is combined with every topic above and must share no word with any of the resulting
// notes, or check_no_shared_word() ends the program. Words in kFunction, such as "which" and
// "our", may recur. Inflections count as the same word, so "fee" would clash with "fees" in a
// note.
const std::vector<std::string> kEnglishAspectsReworded = {
    "Which less expensive data center runs our {T} now?",
    "What fee do subscribers pay for our {T}?",
    "How brief has the regular {T} gathering become?",
    "What schedule protects {T} documents from disappearing?",
    "How many people signed on to assist with our {T}?",
    "Until which date did our {T} slip?",
    "Which tool organizes {T} to-dos?",
    "How much money may our {T} use each three months?",
    "Where are {T} updates posted?",
    "Is {T} sign-in protected by a second verification step?",
    "Do beginners joining our {T} get onboarding documentation?",
    "Which time of day do {T} participants like best?",
};

// korean_tables().topics described without their words, and one Korean question per
// aspect written without the words of that aspect's note ("{T}의", "{T}에" and "{T}에서" take no
// particle that depends on the topic's last syllable).
const std::vector<std::string> kKoreanTopicsReworded = {
    "별자리 이름을 딴 휴대폰 어플", "꽃 가꾸기 동아리", "집안 살림 장부", "혼례 채비",
    "책 읽는 동아리", "집에 둔 전산 장비", "전자 소식지", "제과점 홈페이지", "풋볼 대회",
    "학술 프로젝트"};
// Choosing another word is not enough here: two neighbouring syllables of a question's word count
// as shared when they stand together anywhere in the note, even in the middle of another word or
// in a verb ending.
const std::vector<std::string> kKoreanAspectsReworded = {
    "{T}의 시스템은 지금 어느 데이터센터에 있나요?",
    "{T}의 구독료는 매달 얼마죠?",
    "{T}에서 매주 하는 미팅은 이제 얼마나 짧아졌나요?",
    "{T}의 자료 사본은 얼마나 자주 만드나요?",
    "{T}의 일손을 거들 사람은 몇이나 구했나요?",
    "{T}의 기한은 언제까지 늦춰졌나요?",
    "{T}의 할 일 목록은 어떤 도구로 챙기나요?",
    "{T}에 쓸 수 있는 돈은 석 달에 얼마까지인가요?",
    "{T}의 알림은 어디에 올리나요?",
    "{T}의 접속은 본인 확인을 두 번 거치나요?",
    "{T}의 입문자가 읽을 자료가 있나요?",
    "{T}의 참가자들은 하루 중 어느 때를 좋아하나요?",
};

// Ends the whole process with status 2, so callers need no error path and no question set built
// from mismatched tables reaches a measurement.
[[noreturn]] void table_fault(const std::string& what) {
  std::fprintf(stderr, "cross-lingual tables: %s\n", what.c_str());
  std::exit(2);
}

// Returns the first field with that key, or null when there is none. The pointer leads into `m`
// and holds only as long as its fields are left alone.
const std::string* field(const Memory& m, const std::string& key) {
  for (const auto& [k, v] : m.fields)
    if (k == key) return &v;
  return nullptr;
}

// For each activity of `t`: the first speaker (in corpus order) who tells of it and all
// of that speaker's turns that do, as one question in the other language.
void activity_questions(const Corpus& corpus, const LanguageTables& t,
                        const std::vector<std::string>& templates,
                        const std::vector<std::string>& names_elsewhere,
                        std::vector<Question>& out) {
  // The loop below indexes both lists by positions in `t`, so their sizes have to agree before it
  // starts.
  if (templates.size() != t.activities.size() || names_elsewhere.size() != t.names.size())
    table_fault("activity or name rows do not match the " + t.language + " tables");
  for (size_t a = 0; a < t.activities.size(); ++a) {
    // A turn tells of the activity when its text contains this phrase exactly, case included.
    const std::string& said = t.activities[a].said;
    std::string speaker;
    Question q;
    for (const Memory& m : corpus.memories) {
      if (m.type != "turn") continue;
      const std::string* who = field(m, "speaker");
      const std::string* text = field(m, "said");
      if (!who || !text || text->find(said) == std::string::npos) continue;
      // The first matching turn fixes whom the question is about, and later turns count only if
      // the same person speaks. If A, B and A again tell of the activity, the answers are the
      // first and third turns; B's is left out because the question names A.
      if (speaker.empty()) speaker = *who;
      if (*who == speaker) q.answers.push_back(m.name);
    }
    if (speaker.empty()) continue;  // nobody in this corpus tells of the activity
    // The speaker's position in t.names selects the other spelling of the name, so every speaker
    // in the corpus has to come from that list.
    const auto at = std::find(t.names.begin(), t.names.end(), speaker) - t.names.begin();
    q.text = fill(templates[a], {{"S", names_elsewhere[static_cast<size_t>(at)]}});
    // Even rows go to tuning, odd ones to checking. The row number decides, not the count of
    // questions so far, so an activity skipped above does not move the others to the other half.
    q.tuning = a % 2 == 0;
    q.kind = "conversation";
    out.push_back(std::move(q));
  }
}

// For each note of `t` (topic × aspect): the question of its aspect about its topic.
void note_questions(const Corpus& corpus, const LanguageTables& t,
                    const std::vector<std::string>& topics, const std::vector<std::string>& aspects,
                    std::vector<Question>& out) {
  if (topics.size() != t.topics.size() || aspects.size() != t.aspects.size())
    table_fault("topic or aspect rows do not match the " + t.language + " tables");
  // Gathered once, so that looking up each note does not scan the corpus again.
  std::set<std::string> names;
  for (const Memory& m : corpus.memories) names.insert(m.name);
  for (size_t ti = 0; ti < t.topics.size(); ++ti) {
    for (size_t ai = 0; ai < t.aspects.size(); ++ai) {
      Question q;
      // Rebuilds the note's name from its parts. The separator, with its spaces and long dash,
      // must match the corpus's own note names exactly; the lookup below stops the run otherwise,
      // rather than leave a question that nothing can answer.
      q.answers = {t.topics[ti] + " — " + t.aspects[ai].headline};
      if (!names.count(q.answers[0])) table_fault("no note named " + q.answers[0]);
      q.text = fill(aspects[ai], {{"T", topics[ti]}});
      // The split is by topic, so all aspects of one topic stay in the same half. With 10 topics
      // of 12 aspects, topics 0, 2, 4, 6 and 8 give 60 tuning questions and the rest 60 checking
      // ones.
      q.tuning = ti % 2 == 0;
      q.kind = "note";
      out.push_back(std::move(q));
    }
  }
}

// Splits at every ASCII character that is not a letter or digit and keeps all bytes from 0x80 up,
// so UTF-8 characters stay whole. "Minji's" gives "minji" and "s", and a long dash between spaces
// comes out as a word of its own. No word returned is empty.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : text) {
    // Where char is signed, bytes of Hangul are negative: they would fail the 0x80 test, and
    // std::isalnum is undefined for them.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c >= 0x80) {
      cur += static_cast<char>(std::tolower(c));
    } else if (!cur.empty()) {
      out.push_back(std::move(cur));
      // A moved-from string has unspecified content, so it is cleared before the next word is
      // collected.
      cur.clear();
    }
  }
  // The last word has no separator after it to push it out.
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// The UTF-8 characters of a word.
std::vector<std::string> characters(const std::string& w) {
  std::vector<std::string> out;
  for (size_t i = 0; i < w.size();) {
    const auto c = static_cast<unsigned char>(w[i]);
    // The first byte of a UTF-8 character tells its length. Hangul syllables take three bytes, so
    // the nine bytes of "회의를" give three characters. The word has to be valid UTF-8 and start at a
    // character boundary.
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(w.substr(i, n));
    i += n;
  }
  return out;
}

// Compares by common beginning: five equal bytes are enough, or three if at most one byte of the
// shorter word is left over. "lost" and "loss" agree in 3 of 4 and match; "running" and "runner"
// agree in 4 of 6 and do not. It leans towards matching: "contract" and "control" count as one
// stem through "contr".
bool one_stem(const std::string& a, const std::string& b) {
  if (a == b) return true;
  size_t common = 0;
  while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
  const size_t shorter = std::min(a.size(), b.size());
  return common >= 5 || (common >= 3 && common + 1 >= shorter);
}

}  // namespace

// Returns the question's words in question order, as they stand there and not as the answer has
// them; a word that occurs twice in the question is listed twice. Latin words are compared by
// stem, words that begin with a non-ASCII byte by pairs of characters.
std::vector<std::string> shared_words(const std::string& question, const std::string& answer_text) {
  // The lone "s" is what words() leaves of a possessive.
  static const std::set<std::string> kFunction = {
      "a",   "an",  "the", "of",   "to",   "for",  "in",   "on",    "at",   "by",  "with",
      "and", "or",  "is",  "are",  "was",  "were", "be",   "been",  "do",   "does", "did",
      "has", "have", "had", "what", "which", "who", "how", "when", "where", "why", "it",
      "its", "our", "we",  "you",  "i",    "my",   "this", "that",  "from", "as",   "s"};
  const std::vector<std::string> answer = words(answer_text);
  std::vector<std::string> out;
  for (const std::string& w : words(question)) {
    if (kFunction.count(w)) continue;
    if (static_cast<unsigned char>(w[0]) >= 0x80) {
      // Korean words carry particles and endings: two characters in a row that the
      // answer also has make a shared word (회의를 / 회의), one character must match a word.
      const std::vector<std::string> chars = characters(w);
      bool shared = false;
      // The search runs over the raw answer text, so the pair may lie inside a longer word. "회의를"
      // is tried as "회의" and then "의를", and the first hit ends the loop.
      for (size_t i = 0; i + 1 < chars.size() && !shared; ++i)
        shared = answer_text.find(chars[i] + chars[i + 1]) != std::string::npos;
      // A word of one character has no pair, so the loop above never ran for it. It has to equal a
      // whole answer word, because one syllable alone would turn up inside many unrelated ones.
      if (chars.size() == 1) shared = std::find(answer.begin(), answer.end(), w) != answer.end();
      if (shared) out.push_back(w);
      continue;
    }
    for (const std::string& a : answer) {
      // Function words are skipped on the answer's side as well; otherwise "then" in a question
      // would match "the" in the answer, as they share three letters.
      if (kFunction.count(a) || !one_stem(w, a)) continue;
      out.push_back(w);
      // One match is enough, so a word is not listed again for each answer word it resembles.
      break;
    }
  }
  return out;
}

// Both calls append to the same list: activity questions first, then notes. An activity nobody in
// the corpus tells of is dropped, but every note has to be there or the program ends. Shared words
// are not checked in this set.
std::vector<Question> korean_over_english(const Corpus& english) {
  std::vector<Question> out;
  activity_questions(english, english_tables(), kKoreanActivityQuestions, kEnglishNamesInHangul, out);
  note_questions(english, english_tables(), kEnglishTopicsInKorean, kKoreanAspectQuestions, out);
  return out;
}

// The mirror of korean_over_english(), with the names in Latin letters. The corpus must hold the
// notes of korean_tables().
std::vector<Question> english_over_korean(const Corpus& korean) {
  std::vector<Question> out;
  activity_questions(korean, korean_tables(), kEnglishActivityQuestions, kKoreanNamesInLatin, out);
  note_questions(korean, korean_tables(), kKoreanTopicsInEnglish, kEnglishAspectQuestions, out);
  return out;
}

namespace {

// Holds a set to its promise: a question that shares a word with its note is a fault of
// these tables, not a measurement.
void check_no_shared_word(const std::vector<Question>& questions, const Corpus& corpus) {
  // Meant for sets from note_questions(), where each question has exactly one answer; only
  // answers[0] is looked at.
  for (const Question& q : questions) {
    for (const Memory& m : corpus.memories) {
      if (m.name != q.answers[0]) continue;
      // The text compared holds the name, the type and every field with its key, so a question may
      // not repeat even a field's label.
      std::string text = m.name + " " + m.type;
      for (const auto& [k, v] : m.fields) text += " " + k + " " + v;
      const auto shared = shared_words(q.text, text);
      // The first clash ends the program, so one run reports a single question and one of its
      // shared words.
      if (!shared.empty()) table_fault("\"" + q.text + "\" shares \"" + shared[0] + "\" with " + m.name);
    }
  }
}

}  // namespace

// Only notes are asked about: an activity question names its speaker, and in the same language
// that name also stands in the turn's speaker field. The check runs on every call, before the set
// is handed out.
std::vector<Question> english_no_shared_word(const Corpus& english) {
  std::vector<Question> out;
  note_questions(english, english_tables(), kEnglishTopicsReworded, kEnglishAspectsReworded, out);
  check_no_shared_word(out, english);
  return out;
}

// Built and checked like the English set, but here the check rests mainly on the rule of two
// characters in a row.
std::vector<Question> korean_no_shared_word(const Corpus& korean) {
  std::vector<Question> out;
  note_questions(korean, korean_tables(), kKoreanTopicsReworded, kKoreanAspectsReworded, out);
  check_no_shared_word(out, korean);
  return out;
}

}  // namespace recall_bench
