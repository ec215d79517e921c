/*
 * Builds English and Korean test data for recall: memories, and questions that list the names of
 * the memories answering them. Both entry points hand their word tables to one builder, which
 * first writes two-person chats and then notes on topics, filling text templates as it goes. A
 * question is made with the first turn that states its fact, and later turns with the same fact
 * join its answers. Random picks come from one seeded Dice, so adding or moving a draw shifts the
 * picks after it.
 */
#include "corpus.h"

#include <cstdio>
#include <map>

#include "tables.h"

namespace recall_bench {
namespace {

// Whether the last Hangul syllable of a word ends in a consonant (받침), which picks the
// particle form: 민지는 / 서준은.
bool ends_in_consonant(const std::string& word) {
  // A Hangul syllable takes three bytes in UTF-8, so a shorter word can't end in one; the check
  // also keeps size() - 3 from wrapping round.
  if (word.size() < 3) return false;
  auto b = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(word[i])); };
  const size_t i = word.size() - 3;
  if ((b(i) & 0xF0) != 0xE0) return false;
  const unsigned cp = ((b(i) & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
  // Syllables come in groups of 28, one per final consonant, with 0 for none. 준 is U+C900, offset
  // 7424, remainder 4, so true; 지 is U+C9C0, offset 7616, remainder 0, so false.
  return cp >= 0xAC00 && cp <= 0xD7A3 && (cp - 0xAC00) % 28 != 0;
}

std::string particle(const std::string& word, const char* after_consonant,
                     const char* after_vowel) {
  return word + (ends_in_consonant(word) ? after_consonant : after_vowel);
}

// An English plural good enough for the asked objects ("scarf" → "scarves"); names stay.
std::string plural(const std::string& w) {
  if (w.empty() || (w[0] >= 'A' && w[0] <= 'Z')) return w;
  auto ends = [&](const char* s) {
    const std::string e(s);
    return w.size() >= e.size() && w.compare(w.size() - e.size(), e.size(), e) == 0;
  };
  if (ends("f")) return w.substr(0, w.size() - 1) + "ves";
  if (ends("y") && !ends("ay") && !ends("ey") && !ends("oy")) return w.substr(0, w.size() - 1) + "ies";
  if (ends("s") || ends("sh") || ends("ch") || ends("x") || ends("o")) return w + "es";
  return w + "s";
}

std::string two_digits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

Corpus build(const LanguageTables& t, int conversations, uint64_t seed) {
  Corpus corpus;
  corpus.language = t.language;
  Dice dice(seed);
  const size_t n_names = t.names.size();
  const size_t n_acts = t.activities.size();
  std::map<std::pair<size_t, size_t>, size_t> asked;  // (speaker, activity) → question
  for (int c = 0; c < conversations; ++c) {
    const size_t speakers[2] = {(2 * static_cast<size_t>(c)) % n_names,
                                (2 * static_cast<size_t>(c) + 1) % n_names};
    // Counts how often this pair has come round. With 40 names, conversation 23 has speakers 6 and
    // 7 in appearance 1. The tables need at least two names, or this divides by zero.
    const size_t appearance = static_cast<size_t>(c) / (n_names / 2);
    const std::string chat = t.language + "-chat" + std::to_string(1000 + c).substr(1);
    int turn = 0;
    auto add_turn = [&](size_t speaker, const std::string& text) {
      Memory m;
      m.name = chat + " turn " + two_digits(turn++);
      m.type = "turn";
      m.fields = {{"speaker", t.names[speaker]}, {"said", t.names[speaker] + ": " + text}};
      corpus.memories.push_back(std::move(m));
      return corpus.memories.back().name;
    };
    auto chatter = [&](int n) {
      for (int i = 0; i < n; ++i) add_turn(speakers[turn % 2], t.small_talk[dice.below(t.small_talk.size())]);
    };
    chatter(2);
    for (size_t f = 0; f < 4; ++f) {
      const size_t who = f % 2;
      const size_t s = speakers[who];
      const size_t slot = appearance * 2 + f / 2;
      // The slot wraps after six, so a pair's fourth appearance states the same facts as its
      // first.
      const size_t a = (s * 6 + (slot % 6) * 7) % n_acts;
      const Activity& act = t.activities[a];
      const std::string when = t.when[dice.below(t.when.size())];
      std::vector<std::pair<std::string, std::string>> vars = {
          {"past", act.past},   {"ing", act.ing},     {"verb", act.verb},
          {"said", act.said},   {"asked", act.asked}, {"when", when},
          {"S", t.names[s]},    {"S_topic", particle(t.names[s], "은", "는")},
          {"S_subj", particle(t.names[s], "이", "가")},
          {"asked_obj", particle(act.asked, "을", "를")},
          {"verb_is", particle(act.verb, "이라니", "라니")},
          {"S_was", particle(t.names[s], "이었나요", "였나요")},
          {"asked_plural", t.language == "en" ? plural(act.asked) : act.asked}};
      const std::string name =
          add_turn(s, fill(t.fact_turns[dice.below(t.fact_turns.size())], vars));
      // Stores the index the next question will get. An index stays valid when the vector grows,
      // and for a repeated fact it leads back to the first question.
      auto [it, fresh] = asked.try_emplace({s, a}, corpus.questions.size());
      if (fresh) {
        Question q;
        q.text = fill(t.questions[dice.below(t.questions.size())], vars);
        // Set by the conversation that first states the fact; answers added later don't change it.
        q.tuning = c % 2 == 0;
        q.kind = "conversation";
        corpus.questions.push_back(std::move(q));
      }
      corpus.questions[it->second].answers.push_back(name);
      if (dice.below(2) == 0) {
        add_turn(speakers[1 - who], fill(t.replies[dice.below(t.replies.size())], vars));
      }
      chatter(3 + static_cast<int>(dice.below(4)));
    }
  }
  for (size_t ti = 0; ti < t.topics.size(); ++ti) {
    const std::vector<std::pair<std::string, std::string>> vars = {{"T", t.topics[ti]}};
    for (const Aspect& aspect : t.aspects) {
      Memory m;
      m.name = t.topics[ti] + " — " + aspect.headline;
      m.type = t.note_type;
      m.fields = {{"what", fill(aspect.what, vars)}, {"why", fill(aspect.why, vars)}};
      Question q;
      q.text = fill(aspect.question, vars);
      // Copies the name before the memory is moved from below.
      q.answers = {m.name};
      q.tuning = ti % 2 == 0;
      q.kind = "note";
      corpus.memories.push_back(std::move(m));
      corpus.questions.push_back(std::move(q));
    }
  }
  return corpus;
}

}  // namespace

std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& vars) {
  for (const auto& [key, value] : vars) {
    const std::string slot = "{" + key + "}";
    // The search resumes after the inserted value, so a value holding its own slot can't loop
    // forever. Slots with no matching key stay in the text.
    for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size()))
      text.replace(at, slot.size(), value);
  }
  return text;
}

Corpus english_corpus(int conversations, uint64_t seed) {
  return build(english_tables(), conversations, seed);
}
Corpus korean_corpus(int conversations, uint64_t seed) {
  return build(korean_tables(), conversations, seed);
}

}  // namespace recall_bench
