/*
 * Turns card, commit and decision text into the short strings a briefing shows, and into keys for
 * comparing them. Functions that cut text to a length decode UTF-8 to code points first, so a cut
 * doesn't split a character. Commit subjects are recognised in three shapes, tried in the same
 * order by subject_focus and move_of. throughline and decision_for compare wording across
 * decisions, the first by substring and the second by token. The static tables are built once and
 * then only read.
 */
#include "mcp/recall_text.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <set>
#include <unordered_map>

#include "legacy/context_rules.h"
#include "util/text.h"
#include "util/unicode.h"

namespace zephol::mcp::briefing {

namespace {

using U32 = std::u32string;

U32 decode(std::string_view s) { return to_code_points(s); }

std::string encode(const U32& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_syllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
bool is_ascii_alnum(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

U32 strip_u32(const U32& s) {
  size_t b = 0, e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Read two ways: sigil maps a type to its mark, and clean_label strips these marks from the front
// of labels. A mark added here is therefore also removed from labels that begin with it.
constexpr std::pair<std::string_view, const char*> kSigils[] = {
    {"decision", "*"},   {"question", "?"},  {"insight", "^"},      {"blocker", "!"},
    {"concept", "~"},    {"person", "@"},    {"action", ">"},       {"idea", "◉"},
    {"goal", "⊙"},       {"project", "◈"},   {"event", "✦"},        {"hypothesis", "◇"},
    {"pattern", "="},    {"commitment", "&"}, {"stake", "$"},       {"review", "<"},
    {"resource", "☷"},   {"tool", "⚙"},      {"milestone", "◆"},    {"deliverable", "▸"},
    {"note", "·"},
};

// The order is the preference: gist stops at the first non-blank field, so why is used just when
// none of the others has text.
constexpr const char* kGistFields[] = {
    "one_liner", "what",     "headline", "position", "wedge", "win_by",      "north_star",
    "summary",   "role",     "moat",     "approach", "strategy", "note",      "desc",
    "description", "rationale", "why"};

const std::set<std::string, std::less<>>& stop_words() {
  static const std::set<std::string, std::less<>> words = {
      "the", "a", "an", "and", "or", "of", "to", "in", "on", "for", "with", "is", "are", "be",
      "as", "it", "its", "that", "this", "we", "you", "i", "not", "no", "vs", "into", "from",
      "at", "by", "so", "our", "your", "their", "his", "her", "my", "me", "us", "than", "then",
      "등", "그", "이", "저", "것", "수", "더", "및", "또", "를", "을", "가", "에", "의", "로",
      "으로", "한", "하는", "할", "함", "했", "된", "되", "다", "은", "는", "와", "과", "도",
      "만", "게", "서", "안", "못", "잘", "좀", "매우", "너무", "정말", "그리고", "하지만",
      "에서", "그것", "이것", "위해", "통해", "대해", "하고", "해서", "면서", "는데", "니까",
      "때문", "된다", "한다", "있다", "없다", "같다", "보다", "따라", "또는", "그리", "이런",
      "저런", "어떤", "모든", "가장"};
  return words;
}

// Longest first; among equal lengths in this order.
const std::vector<U32>& particles() {
  static const std::vector<U32> list = [] {
    std::vector<U32> v;
    for (const char* p : {"으로서", "으로써", "에서는", "에게서", "이라는", "라는", "으로",
                          "에서", "에게", "한테", "까지", "부터", "처럼", "보다", "에는",
                          "에도", "이라", "라고", "에", "의", "를", "을", "은", "는", "이",
                          "가", "와", "과", "도", "만", "로", "나", "며", "고", "서", "게", "랑"})
      v.push_back(decode(p));
    std::stable_sort(v.begin(), v.end(),
                     [](const U32& a, const U32& b) { return a.size() > b.size(); });
    return v;
  }();
  return list;
}

// Removes at most one particle and leaves at least two characters. 학교에서 has four, so 에서 goes and
// 학교 stays; 나이 has two and is returned whole, although 이 is in the list.
U32 strip_particle(const U32& s) {
  for (const U32& p : particles()) {
    if (s.size() >= p.size() + 2 && s.compare(s.size() - p.size(), p.size(), p) == 0)
      return s.substr(0, s.size() - p.size());
  }
  return s;
}

// Position of the first separator (one of `seps`) with white space on both sides.
size_t spaced_separator(const U32& s, std::u32string_view seps) {
  // Starts at 1 and stops one short of the end so that both neighbours exist. Written as i + 1 <
  // size, the test also holds for empty text, where size - 1 would wrap around.
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (seps.find(s[i]) != std::u32string_view::npos && is_space(s[i - 1]) && is_space(s[i + 1]))
      return i;
  }
  return U32::npos;
}

// The text before the first separator surrounded by white space, trimmed.
std::string before_spaced(std::string_view text, std::u32string_view seps) {
  U32 s = decode(text);
  size_t at = spaced_separator(s, seps);
  if (at != U32::npos) s = s.substr(0, at);
  return encode(strip_u32(s));
}

// kind(scope): title — the scope and the title, when the subject has that form.
struct ScopedSubject {
  std::string scope, title;
};
// Accepts lower-case letters or underscores, a scope up to the first ')', and a ':' right after
// it. "decision(api/cache): use ttl" gives the scope "api/cache" and the title " use ttl", whose
// leading space move_of trims through before_spaced.
std::optional<ScopedSubject> scoped(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || s[i] == '_')) ++i;
  if (i == 0 || i >= s.size() || s[i] != '(') return std::nullopt;
  size_t close = s.find(')', i + 1);
  if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != ':')
    return std::nullopt;
  // close + 1 is a valid index here, so close + 2 is at most the size, and substr gives an empty
  // title instead of throwing.
  return ScopedSubject{std::string(s.substr(i + 1, close - i - 1)),
                       std::string(s.substr(close + 2))};
}

// The "·"-separated trimmed parts of a think/note/decide subject, or empty.
std::vector<std::string> dotted_parts(std::string_view s) {
  std::vector<std::string> parts;
  size_t start = 0;
  const std::string_view dot = "·";
  while (true) {
    // A byte search is enough, since in UTF-8 the bytes of this dot can't match inside another
    // character. The step past it is its byte length, not 1.
    size_t at = s.find(dot, start);
    parts.push_back(trim(s.substr(start, at == std::string_view::npos ? s.npos : at - start)));
    if (at == std::string_view::npos) break;
    start = at + dot.size();
  }
  // At least three parts are required, which lets move_of read parts[1] without a check.
  if (parts.size() < 3) return {};
  std::string first = lower_unicode(parts.front());
  if (first != "think" && first != "note" && first != "decide") return {};
  return parts;
}

std::vector<U32> runs_of(const U32& s, bool (*pred)(char32_t), size_t min_len) {
  std::vector<U32> out;
  size_t i = 0;
  while (i < s.size()) {
    if (!pred(s[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < s.size() && pred(s[j])) ++j;
    if (j - i >= min_len) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool is_token_char(char32_t c) { return is_ascii_alnum(c) || is_syllable(c); }

}  // namespace

long long round_half_even(double x) { return static_cast<long long>(std::nearbyint(x)); }

std::string safe_text(std::string_view text, int bound) {
  std::string s = replace_all(std::string(text), "```", "'''");
  s = replace_all(std::move(s), "`", "'");
  U32 in = decode(s), out;
  out.reserve(in.size());
  bool pending_space = false;
  for (char32_t c : in) {
    if (is_space(c)) {
      // A blank is only remembered here and written before the next visible character. That
      // collapses runs and drops leading and trailing blanks.
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(U' ');
    pending_space = false;
    out.push_back(c);
  }
  // Room for the ellipsis is taken from the bound. With bound 6, "abc, def" is cut to "abc, ",
  // loses the comma and the space, and ends as "abc…". A bound below 1 means no limit.
  if (bound >= 1 && out.size() > static_cast<size_t>(bound)) {
    out.resize(static_cast<size_t>(bound - 1));
    const std::u32string_view strip = U" ,.·—-";
    while (!out.empty() && strip.find(out.back()) != std::u32string_view::npos) out.pop_back();
    out.push_back(U'…');
  }
  return encode(out);
}

// Any mix of leading sigils and plain spaces goes, so "* ? Cache" becomes "Cache", and a label of
// nothing but sigils becomes empty.
std::string clean_label(std::string_view label) {
  static const U32 sigil_chars = [] {
    U32 all = U" ";
    for (const auto& [type, s] : kSigils) all += decode(s);
    return all;
  }();
  U32 s = decode(label);
  size_t i = 0;
  while (i < s.size() && sigil_chars.find(s[i]) != U32::npos) ++i;
  return encode(strip_u32(s.substr(i)));
}

std::string label_text(std::string_view label, int bound) {
  return safe_text(clean_label(label), bound);
}

namespace {
int cells_of(char32_t c) { return display_cells(c); }
}  // namespace

int display_width(std::string_view text) {
  int w = 0;
  for (char32_t c : decode(text)) w += cells_of(c);
  return w;
}

// Measures in cells, and a cut keeps one cell for the ellipsis. For "가나다" in 4 cells, 가 takes 2
// and 나 would reach 4, over the limit of 3, so the result is "가…" at 3 cells plus one space.
std::string pad_cells(std::string_view text, int cells) {
  U32 s = decode(text);
  int w = 0;
  for (char32_t c : s) w += cells_of(c);
  if (w <= cells) return std::string(text) + std::string(static_cast<size_t>(cells - w), ' ');
  U32 kept;
  int used = 0;
  for (char32_t c : s) {
    if (used + cells_of(c) > cells - 1) break;
    used += cells_of(c);
    kept.push_back(c);
  }
  kept.push_back(U'…');
  used += 1;
  // The max matters when cells is 0: the ellipsis alone is already too wide, and a negative count
  // would turn huge as size_t.
  return encode(kept) + std::string(static_cast<size_t>(std::max(0, cells - used)), ' ');
}

// Lower-casing comes before the filter, which would otherwise drop capitals. "Redis-Cache v2"
// becomes "rediscachev2"; text with no kept character gives an empty key.
std::string nkey(std::string_view text) {
  U32 out;
  for (char32_t c : decode(lower_unicode(text)))
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || is_syllable(c)) out.push_back(c);
  return encode(out);
}

bool has_hangul_syllable(std::string_view text) {
  for (char32_t c : decode(text))
    if (is_syllable(c)) return true;
  return false;
}

std::optional<int64_t> parse_time(std::string_view text) {
  return legacy::parse_iso_time(text);
}

std::string age(std::string_view time, int64_t now) {
  std::optional<int64_t> t = parse_time(time);
  if (!t) return "";
  const double secs = static_cast<double>(std::max<int64_t>(0, now - *t));
  const double hours = secs / 3600.0, days = secs / 86400.0;
  // Thresholds test the exact value and rounding follows, so 23.6 hours reads "24h ago". 30 hours
  // reads "yesterday", by elapsed time and not by calendar day. 24 days are 3.43 weeks, hence "~3w
  // ago". A future time was clamped to zero above and reads "just now".
  if (hours < 2) return "just now";
  if (hours < 24) return std::to_string(round_half_even(hours)) + "h ago";
  if (days < 2) return "yesterday";
  if (days < 14) return std::to_string(round_half_even(days)) + "d ago";
  if (days < 56) return "~" + std::to_string(std::max(1LL, round_half_even(days / 7))) + "w ago";
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t tt = static_cast<std::time_t>(*t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return std::string(kMonths[tm.tm_mon]) + " " + std::to_string(tm.tm_year + 1900);
}

std::string span(std::string_view oldest, std::string_view newest) {
  std::optional<int64_t> a = parse_time(oldest), b = parse_time(newest);
  if (!a || !b) return "";
  const double days = static_cast<double>(std::max<int64_t>(0, *b - *a)) / 86400.0;
  // Reversed ends were clamped to zero and read "today". 59 days are 8.43 weeks, so "~8 weeks",
  // and 60 days switch to "~2 months".
  if (days < 1) return "today";
  if (days < 14) return std::to_string(std::max(1LL, round_half_even(days))) + " days";
  if (days < 60) return "~" + std::to_string(round_half_even(days / 7)) + " weeks";
  return "~" + std::to_string(round_half_even(days / 30)) + " months";
}

const char* sigil(std::string_view type) {
  for (const auto& [t, s] : kSigils)
    if (t == type) return s;
  return "·";
}

std::string relation_verb(std::string_view rel) {
  static const std::map<std::string, std::string, std::less<>> verbs = {
      {"derived-from", "↑ grew out of"}, {"derived_from", "↑ grew out of"},
      {"supports", "↑ backed by"},       {"closes", "✓ closes"},
      {"raises", "→ opened"},            {"supersedes", "⇲ replaces"},
      {"contradicts", "⚠ contradicts"},  {"part-of", "· part of"},
      {"part_of", "· part of"},          {"goal-of", "· goal of"},
      {"goal_of", "· goal of"}};
  // Relations not listed lose their underscores but keep hyphens: "blocked_by" becomes "→ blocked
  // by".
  if (auto it = verbs.find(rel); it != verbs.end()) return it->second;
  return "→ " + replace_all(std::string(rel), "_", " ");
}

std::vector<std::pair<std::string, std::string>> gist_fields(const Card& card) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const char* key : kGistFields) {
    const std::string* v = card.fields.find(key);
    if (v && !trim(*v).empty()) out.emplace_back(key, *v);
  }
  return out;
}

std::string gist(const Card& card, int bound) {
  for (const char* key : kGistFields) {
    const std::string* v = card.fields.find(key);
    if (v && !trim(*v).empty()) return safe_text(*v, bound);
  }
  return "";
}

std::string first_field(const Card& card, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const std::string* v = card.fields.find(key);
    if (v && !trim(*v).empty()) return *v;
  }
  return "";
}

// Tries the scoped form, then the dotted one, then plain text. "decision(api/cache): use ttl"
// yields "cache", "think · insight · Cache wins" yields "Cache wins", and "Cache — add ttl" yields
// "Cache". An empty result, such as from an empty scope, becomes nullopt, and touch_index then
// skips the commit.
std::optional<std::string> subject_focus(std::string_view subject) {
  std::string s = trim(subject);
  std::string focus;
  if (auto sc = scoped(s)) {
    size_t slash = sc->scope.rfind('/');
    focus = trim(slash == std::string::npos ? sc->scope : sc->scope.substr(slash + 1));
  } else if (auto parts = dotted_parts(s); !parts.empty()) {
    focus = clean_label(parts.back());
  } else {
    focus = before_spaced(s, U"·—");
  }
  if (focus.empty()) return std::nullopt;
  return focus;
}

// The ZCP-Type header gives the type except in the dotted form, where the second part does. Scoped
// titles are cut at a spaced "—" alone, so a " · " inside them survives.
std::pair<std::string, std::string> move_of(const CommitRecord& commit) {
  std::string t = trim(commit.header("ZCP-Type").value_or(""));
  std::string s = trim(commit.subject);
  if (auto sc = scoped(s)) return {t.empty() ? "decision" : t, before_spaced(sc->title, U"—")};
  if (auto parts = dotted_parts(s); !parts.empty())
    return {lower_unicode(parts[1]), clean_label(parts.back())};
  return {t.empty() ? "update" : t, before_spaced(s, U"·—")};
}

bool is_move_noise(std::string_view type) {
  return type == "init" || type == "merge" || type == "create" || type == "rename" ||
         type == "context_init";
}

bool is_stop_word(std::string_view word) { return stop_words().count(word) > 0; }

// Gathers candidate words from the rationales, keeps those found in at least two, drops those
// contained in a longer survivor, and returns the one whose characters are rarest across all the
// text. The result is in lower case, because the rationales are lower-cased before they are
// compared.
std::string throughline(const std::vector<std::string>& whys_in) {
  std::vector<std::string> whys;
  for (const std::string& w : whys_in)
    if (!trim(w).empty()) whys.push_back(lower_unicode(w));
  if (whys.size() < 2) return "";

  // Candidates, each once, in order of first appearance.
  std::vector<U32> candidates;
  std::set<U32> seen;
  auto add = [&](const U32& c) {
    if (c.size() < 2 || is_stop_word(encode(c)) || !seen.insert(c).second) return;
    candidates.push_back(c);
  };
  for (const std::string& why : whys) {
    U32 s = decode(why);
    // English words: a letter, then at least two letters, apostrophes or hyphens.
    size_t i = 0;
    while (i < s.size()) {
      if (!is_ascii_letter(s[i])) {
        ++i;
        continue;
      }
      size_t j = i + 1;
      while (j < s.size() && (is_ascii_letter(s[j]) || s[j] == '\'' || s[j] == '-')) ++j;
      if (j - i >= 3) add(s.substr(i, j - i));
      i = j;
    }
    for (const U32& run : runs_of(s, is_syllable, 2)) {
      // Hangul runs are cut into every window of 4, 3 and 2 syllables, since endings are attached
      // to words without a space. Each window loses a trailing particle before it is added.
      for (size_t len : {4, 3, 2}) {
        if (run.size() < len) continue;
        for (size_t k = 0; k + len <= run.size(); ++k) add(strip_particle(run.substr(k, len)));
      }
    }
  }

  std::vector<U32> shared;
  for (const U32& c : candidates) {
    std::string text = encode(c);
    int hits = 0;
    // A substring match, counted once per rationale: "cache" also hits "cached", while a word
    // repeated within a single rationale still scores 1.
    for (const std::string& why : whys)
      if (why.find(text) != std::string::npos) ++hits;
    if (hits >= 2) shared.push_back(c);
  }
  if (shared.empty()) return "";

  // Longest first, so a containing word is already in kept when its parts are checked. With
  // "cache" and "caches" both shared, "caches" alone stays.
  std::stable_sort(shared.begin(), shared.end(),
                   [](const U32& a, const U32& b) { return a.size() > b.size(); });
  std::vector<U32> kept;
  for (const U32& c : shared) {
    bool inside = false;
    for (const U32& k : kept)
      if (k.size() > c.size() && k.find(c) != U32::npos) inside = true;
    if (!inside) kept.push_back(c);
  }

  std::unordered_map<char32_t, int> counts;
  for (size_t w = 0; w < whys.size(); ++w) {
    if (w > 0) ++counts[U' '];
    for (char32_t c : decode(whys[w])) ++counts[c];
  }
  // The mean of 1 / (count + 1) over the word's characters, so rare characters raise it and length
  // alone does not. For counts 2 and 4 it is (1/3 + 1/5) / 2, about 0.27.
  auto distinctness = [&](const U32& c) {
    double sum = 0;
    for (char32_t ch : c) sum += 1.0 / (counts[ch] + 1);
    return sum / static_cast<double>(c.size());
  };
  const U32* best = nullptr;
  double best_score = -1;
  for (const U32& c : kept) {
    double d = distinctness(c);
    // Equal scores go to the shorter word, then to the one met first. kept can't be empty here, as
    // the first word of shared has nothing to be inside of, so best gets set.
    if (!best || d > best_score || (d == best_score && c.size() < best->size())) {
      best = &c;
      best_score = d;
    }
  }
  return encode(*best);
}

std::vector<std::string> word_tokens(std::string_view text) {
  std::vector<std::string> out;
  for (const U32& run : runs_of(decode(text), is_token_char, 2)) out.push_back(lower_unicode(encode(run)));
  return out;
}

std::optional<size_t> decision_for(std::string_view label, const std::vector<std::string>& whats) {
  std::set<std::string> tokens;
  // Stop words are filtered from the label alone, which suffices because a token has to be on both
  // sides to count. The set keeps a repeated word from counting twice.
  for (std::string& t : word_tokens(label))
    if (!is_stop_word(t)) tokens.insert(std::move(t));
  std::optional<size_t> best;
  size_t best_count = 0;
  for (size_t i = 0; i < whats.size(); ++i) {
    std::vector<std::string> wt = word_tokens(whats[i]);
    std::set<std::string> what_tokens(wt.begin(), wt.end());
    size_t shared = 0;
    for (const std::string& t : tokens) shared += what_tokens.count(t);
    if (shared > best_count) {
      best_count = shared;
      best = i;
    }
  }
  // One common word is not enough. "Redis cache size" against "Use Redis cache" shares redis and
  // cache, and so it matches.
  if (best_count < 2) return std::nullopt;
  return best;
}

}  // namespace zephol::mcp::briefing
