/*
 * Turns free text into comparable words and ranks texts by them, next to small formatting and
 * lookup helpers. word_runs() lower-cases and splits the text for both tokenize() and
 * blocker_keys(); tokenize() goes further and removes Korean endings and stop words. BM25 sends
 * indexed texts and queries through the same tokenize(), so their terms can meet. index() has to
 * run before score(), which reads the counts, lengths and average that index() leaves behind.
 */
#include "legacy/rule_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "legacy/context_rules.h"
#include "legacy/regex.h"
#include "util/text.h"
#include "util/unicode.h"

namespace zephol::legacy {

namespace {

// These bounds cover precomposed syllables. A lone jamo such as ㅋ lies outside them, so
// word_runs() treats it as a separator and estimate_tokens() does not count it as Hangul.
constexpr int32_t kHangulFirst = 0xAC00;
constexpr int32_t kHangulLast = 0xD7A3;

bool is_hangul(int32_t cp) { return cp >= kHangulFirst && cp <= kHangulLast; }
bool is_ascii_alnum(int32_t cp) {
  return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
}


void append_cp(std::string& out, int32_t cp) { append_utf8(out, static_cast<char32_t>(cp)); }

// Lower-cased runs of [가-힣a-zA-Z0-9]+, as code-point vectors.
std::vector<std::u32string> word_runs(std::string_view text) {
  std::vector<std::u32string> runs;
  std::u32string run;
  for (char32_t cp : to_code_points(lower_unicode(text))) {
    if (is_hangul(cp) || is_ascii_alnum(cp)) {
      run.push_back(cp);
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      // A moved-from string has an unspecified value, so it must be cleared before the next run is
      // collected.
      run.clear();
    }
  }
  // A run that reaches the end of the text has no separator after it to push it.
  if (!run.empty()) runs.push_back(std::move(run));
  return runs;
}

std::string to_utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) append_cp(out, static_cast<int32_t>(c));
  return out;
}

const std::vector<std::u32string>& korean_suffixes() {
  // Order matters: strip_korean_suffix() takes the first ending that fits, so longer endings stand
  // before the shorter ones they contain, as "에서는" before "에서" before "서".
  static const std::vector<std::u32string> list = [] {
    std::vector<std::u32string> v;
    for (const char* s :
         {"에서는", "에게는", "으로는", "이라는", "에서도", "에서", "에게", "으로", "이라", "까지",
          "부터",   "처럼",   "만큼",   "보다",   "에는",   "와는", "과는", "이나", "이든", "의",
          "를",     "을",     "이",     "가",     "은",     "는",   "에",   "서",   "로",   "과",
          "와",     "도",     "만",     "야",     "요",     "고",   "며",   "면",   "한",   "된",
          "인",     "할",     "하"})
      v.push_back(to_code_points(s));
    return v;
  }();
  return list;
}

const std::unordered_set<std::string>& stop_words() {
  static const std::unordered_set<std::string> words = {
      "a", "i", "an", "as", "at", "be", "by", "do", "he", "if", "in", "is", "it", "me", "my", "of",
      "on", "or", "so", "to", "us", "we", "and", "are", "but", "can", "did", "for", "had", "has",
      "her", "him", "his", "how", "its", "may", "not", "our", "she", "the", "was", "who", "why",
      "you", "been", "does", "from", "have", "than", "that", "them", "they", "this", "were",
      "what", "when", "whom", "will", "with", "your", "could", "might", "shall", "their", "these",
      "those", "where", "which", "would", "should",
      "가", "것", "과", "께", "는", "더", "도", "등", "때", "로", "를", "만", "못", "뭐", "뭘",
      "서", "수", "안", "에", "와", "왜", "은", "의", "이", "잘", "좀", "중", "까지", "누가",
      "니까", "든지", "면서", "무엇", "부터", "어디", "언제", "에게", "에서", "으로", "이나",
      "이든", "인데", "지만", "하고", "한테", "어떻게"};
  return words;
}

void strip_korean_suffix(std::u32string& word) {
  bool hangul = false;
  for (char32_t c : word) hangul = hangul || is_hangul(static_cast<int32_t>(c));
  // Words with no Hangul stay as they are, while a mixed word is handled: "api는" becomes "api".
  if (!hangul) return;
  for (const std::u32string& suffix : korean_suffixes()) {
    // At least two characters must remain. "학교에서" has four, so "에서" comes off and leaves "학교";
    // "집에서" has three, too few for "에서", so the later entry "서" applies and leaves "집에". At most
    // one ending is removed.
    if (word.size() >= suffix.size() + 2 &&
        word.compare(word.size() - suffix.size(), suffix.size(), suffix) == 0) {
      word.resize(word.size() - suffix.size());
      return;
    }
  }
}
}  // namespace

namespace rule_text {

std::string prefix_chars(std::string_view s, size_t n, bool* cut) {
  size_t i = 0, count = 0;
  // Each round takes one lead byte and then its continuation bytes (10xxxxxx), so a character is
  // never split. For "가a" and n = 1 the result is the three bytes of "가".
  while (i < s.size() && count < n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  // Bytes left over mean a cut; a text of exactly `n` characters is not cut.
  if (cut) *cut = i < s.size();
  return std::string(s.substr(0, i));
}

bool contains(std::string_view hay, std::string_view needle) {
  return hay.find(needle) != std::string_view::npos;
}

std::string format_fixed(double v, int decimals) {
  char buf[64];
  // snprintf() limits the output to the buffer, so a very large value is shortened to 63
  // characters instead of overrunning it.
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Halves round away from zero: 2.25 gives 2.3 and -2.25 gives -2.3.
double round1(double v) { return std::round(v * 10.0) / 10.0; }

int64_t whole_days(int64_t now, int64_t then) {
  int64_t diff = now - then;
  int64_t days = diff / 86400;
  // Integer division truncates toward zero, so a negative remainder needs one day less: -1 second
  // gives 0 and then -1, while exactly -86400 stays at -1.
  if (diff % 86400 != 0 && diff < 0) --days;
  return days;
}

std::string icon_for(const std::string& type) {
  static const std::map<std::string, std::string> icons = {
      {"decision", "🔷"}, {"blocker_added", "🚧"},   {"blocker_resolved", "✅"},
      {"goal_set", "🎯"}, {"progress_update", "📈"}, {"note", "📝"},
      {"context_init", "🏁"}, {"handoff", "🤝"}};
  auto it = icons.find(type);
  return it == icons.end() ? "·" : it->second;
}

double intent_boost(const std::string& intent, const std::string& type) {
  // The outer keys are intent names as detect_intent() returns them. "general" and
  // "recent_activity" have no row, so they give 0.0 for every type.
  static const std::map<std::string, std::map<std::string, double>> boosts = {
      {"why_decision", {{"decision", 3.0}, {"blocker_added", 1.5}, {"blocker_resolved", 1.5}}},
      {"blocker_status", {{"blocker_added", 3.0}, {"blocker_resolved", 2.0}}},
      {"current_progress", {{"progress_update", 3.0}, {"goal_set", 1.5}}},
      {"causal_chain", {{"decision", 2.0}, {"blocker_added", 2.0}, {"blocker_resolved", 1.5}}},
  };
  auto it = boosts.find(intent);
  if (it == boosts.end()) return 0.0;
  auto jt = it->second.find(type);
  return jt == it->second.end() ? 0.0 : jt->second;
}

std::set<std::string> blocker_keys(std::string_view text) {
  static const std::set<std::string> skipped = {"a",  "an", "at", "in", "is", "of", "on",
                                                "for", "the", "가", "과", "는", "로", "를",
                                                "서", "에", "와", "은", "의", "이"};
  // Korean endings stay on here, unlike in tokenize(), so "서버가" and "서버" are different keys. The
  // set makes a repeated word count once in blockers_match().
  std::set<std::string> keys;
  for (const std::u32string& run : word_runs(text)) {
    if (run.size() <= 1) continue;
    std::string w = to_utf8(run);
    if (!skipped.count(w)) keys.insert(w);
  }
  return keys;
}

const Regex& reference_re() {
  // Group 1 takes an optional mark and group 2 the name: "[[>Plan]]" gives ">" and "Plan". The
  // lazy name lets two references on one line match separately.
  static const Regex r(R"(\[\[([!?*>@~]?)(.+?)\]\])");
  return r;
}

std::string replace_references(std::string_view s) {
  std::string out;
  size_t last = 0;
  // `last` marks the end of the text already copied, so "see [[>A]] now" becomes "see A now". For
  // a subject that is not UTF-8, find_all() returns nothing and the text comes back unchanged.
  for (const Match& m : reference_re().find_all(s)) {
    out.append(s.substr(last, m.begin() - last));
    out += m.str(s, 2);
    last = m.end();
  }
  out.append(s.substr(last));
  return out;
}

std::vector<std::string> unique(const std::vector<std::string>& v) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const auto& s : v)
    if (seen.insert(s).second) out.push_back(s);
  return out;
}

}  // namespace rule_text

// ---------------------------------------------------------------------------------------
// Tokens

std::vector<std::string> tokenize(std::string_view text) {
  std::vector<std::string> out;
  const auto& stops = stop_words();
  for (std::u32string run : word_runs(text)) {
    // The ending must go before the stop-word test: "언제는" becomes "언제", which is then dropped.
    // Repeated words stay in the result because BM25 counts them.
    strip_korean_suffix(run);
    if (run.size() <= 1) continue;
    std::string w = to_utf8(run);
    if (stops.count(w)) continue;
    out.push_back(std::move(w));
  }
  return out;
}

int estimate_tokens(std::string_view text) {
  int64_t hangul = 0, words = 0, numbers = 0, chars = 0;
  bool in_word = false, in_number = false;
  for (char32_t cp : to_code_points(text)) {
    ++chars;
    if (is_hangul(cp)) ++hangul;
    bool letter = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    bool digit = is_decimal_digit(cp);
    // A run counts once, where it begins, so "abc12" is one word and one number.
    if (letter && !in_word) ++words;
    if (digit && !in_number) ++numbers;
    in_word = letter;
    in_number = digit;
  }
  // The weights are a rough estimate and the sum is truncated. "go 서버 12" has 2 syllables, 1 word,
  // 1 number and 8 characters: 3.0 + 1.3 + 1 + 0.8 = 6.1, so 6.
  return static_cast<int>(hangul * 1.5 + words * 1.3 + static_cast<double>(numbers) +
                          chars * 0.1);
}

// ---------------------------------------------------------------------------------------
// BM25

void BM25::index(const std::vector<std::string>& texts) {
  // Indexing replaces the earlier index; without clearing, old texts would shift the positions
  // that score() returns.
  term_freqs_.clear();
  lengths_.clear();
  doc_freq_.clear();
  size_t total = 0;
  for (const std::string& text : texts) {
    std::vector<std::string> tokens = tokenize(text);
    std::unordered_map<std::string, int> tf;
    for (const std::string& t : tokens) ++tf[t];
    // Walking the distinct terms adds one per text, however often a term occurs in it.
    for (const auto& [t, _] : tf) ++doc_freq_[t];
    lengths_.push_back(tokens.size());
    total += tokens.size();
    term_freqs_.push_back(std::move(tf));
  }
  average_ = texts.empty() ? 0.0 : static_cast<double>(total) / static_cast<double>(texts.size());
}

std::vector<double> BM25::score(std::string_view query) const {
  std::vector<double> scores(term_freqs_.size(), 0.0);
  const double n = static_cast<double>(term_freqs_.size());
  // The floor of 1 avoids dividing by zero when no text produced a token.
  const double avg = std::max(average_, 1.0);
  for (const std::string& token : tokenize(query)) {
    auto df_it = doc_freq_.find(token);
    if (df_it == doc_freq_.end()) continue;
    const double df = df_it->second;
    // The added 1 keeps the weight positive even for a term found in every text: with n = 2 and df
    // = 2, log(0.5 / 2.5 + 1) is about 0.18.
    const double idf = std::log((n - df + 0.5) / (df + 0.5) + 1.0);
    for (size_t i = 0; i < term_freqs_.size(); ++i) {
      auto tf_it = term_freqs_[i].find(token);
      if (tf_it == term_freqs_[i].end()) continue;
      const double tf = tf_it->second;
      const double dl = static_cast<double>(lengths_[i]);
      // Repeats of a term add less and less, and texts longer than average are damped. At average
      // length with tf = 1 the fraction is 1, so the term adds just its idf.
      scores[i] += idf * tf * (kK1 + 1) / (tf + kK1 * (1 - kB + kB * dl / avg));
    }
  }
  return scores;
}
}  // namespace zephol::legacy
