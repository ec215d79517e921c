#include "legacy/context_rules.h"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>
#include <unordered_set>
#include <utility>

#include "legacy/reader.h"
#include "legacy/regex.h"
#include "util/text.h"
#include "util/time.h"

namespace zephol::legacy {

namespace {

constexpr int32_t kHangulFirst = 0xAC00;
constexpr int32_t kHangulLast = 0xD7A3;

bool is_hangul(int32_t cp) { return cp >= kHangulFirst && cp <= kHangulLast; }
bool is_ascii_alnum(int32_t cp) {
  return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
}

// Decodes `s` into code points (invalid bytes become U+FFFD).
std::vector<int32_t> code_points(std::string_view s) {
  std::vector<int32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    int32_t cp;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) {
      out.push_back(0xFFFD);
      ++i;
    } else {
      out.push_back(cp);
      i += static_cast<size_t>(n);
    }
  }
  return out;
}

void append_cp(std::string& out, int32_t cp) {
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(cp, buf);
  out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
}

// The first `n` characters (code points) of `s`, and whether anything was cut.
std::string prefix_chars(std::string_view s, size_t n, bool* cut = nullptr) {
  size_t i = 0, count = 0;
  while (i < s.size() && count < n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  if (cut) *cut = i < s.size();
  return std::string(s.substr(0, i));
}

// Lower-cased runs of [가-힣a-zA-Z0-9]+, as code-point vectors.
std::vector<std::u32string> word_runs(std::string_view text) {
  std::vector<std::u32string> runs;
  std::u32string run;
  for (int32_t cp : code_points(lower_unicode(text))) {
    if (is_hangul(cp) || is_ascii_alnum(cp)) {
      run.push_back(static_cast<char32_t>(cp));
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      run.clear();
    }
  }
  if (!run.empty()) runs.push_back(std::move(run));
  return runs;
}

std::string to_utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) append_cp(out, static_cast<int32_t>(c));
  return out;
}

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  for (int32_t cp : code_points(s)) out.push_back(static_cast<char32_t>(cp));
  return out;
}

const std::vector<std::u32string>& korean_suffixes() {
  static const std::vector<std::u32string> list = [] {
    std::vector<std::u32string> v;
    for (const char* s :
         {"에서는", "에게는", "으로는", "이라는", "에서도", "에서", "에게", "으로", "이라", "까지",
          "부터",   "처럼",   "만큼",   "보다",   "에는",   "와는", "과는", "이나", "이든", "의",
          "를",     "을",     "이",     "가",     "은",     "는",   "에",   "서",   "로",   "과",
          "와",     "도",     "만",     "야",     "요",     "고",   "며",   "면",   "한",   "된",
          "인",     "할",     "하"})
      v.push_back(to_u32(s));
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
  if (!hangul) return;
  for (const std::u32string& suffix : korean_suffixes()) {
    if (word.size() >= suffix.size() + 2 &&
        word.compare(word.size() - suffix.size(), suffix.size(), suffix) == 0) {
      word.resize(word.size() - suffix.size());
      return;
    }
  }
}

bool contains(std::string_view hay, std::string_view needle) {
  return hay.find(needle) != std::string_view::npos;
}

std::string format_fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

double round1(double v) { return std::round(v * 10.0) / 10.0; }

// Whole days from `then` to `now` (floor, as a day count of a time difference).
int64_t whole_days(int64_t now, int64_t then) {
  int64_t diff = now - then;
  int64_t days = diff / 86400;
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
  std::set<std::string> keys;
  for (const std::u32string& run : word_runs(text)) {
    if (run.size() <= 1) continue;
    std::string w = to_utf8(run);
    if (!skipped.count(w)) keys.insert(w);
  }
  return keys;
}

const Regex& reference_re() {
  static const Regex r(R"(\[\[([!?*>@~]?)(.+?)\]\])");
  return r;
}

std::string replace_references(std::string_view s) {
  std::string out;
  size_t last = 0;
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

}  // namespace

// ---------------------------------------------------------------------------------------
// Tokens

std::vector<std::string> tokenize(std::string_view text) {
  std::vector<std::string> out;
  const auto& stops = stop_words();
  for (std::u32string run : word_runs(text)) {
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
  for (int32_t cp : code_points(text)) {
    ++chars;
    if (is_hangul(cp)) ++hangul;
    bool letter = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    bool digit = utf8proc_category(cp) == UTF8PROC_CATEGORY_ND;
    if (letter && !in_word) ++words;
    if (digit && !in_number) ++numbers;
    in_word = letter;
    in_number = digit;
  }
  return static_cast<int>(hangul * 1.5 + words * 1.3 + static_cast<double>(numbers) +
                          chars * 0.1);
}

// ---------------------------------------------------------------------------------------
// BM25

void BM25::index(const std::vector<std::string>& texts) {
  term_freqs_.clear();
  lengths_.clear();
  doc_freq_.clear();
  size_t total = 0;
  for (const std::string& text : texts) {
    std::vector<std::string> tokens = tokenize(text);
    std::unordered_map<std::string, int> tf;
    for (const std::string& t : tokens) ++tf[t];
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
  const double avg = std::max(average_, 1.0);
  for (const std::string& token : tokenize(query)) {
    auto df_it = doc_freq_.find(token);
    if (df_it == doc_freq_.end()) continue;
    const double df = df_it->second;
    const double idf = std::log((n - df + 0.5) / (df + 0.5) + 1.0);
    for (size_t i = 0; i < term_freqs_.size(); ++i) {
      auto tf_it = term_freqs_[i].find(token);
      if (tf_it == term_freqs_[i].end()) continue;
      const double tf = tf_it->second;
      const double dl = static_cast<double>(lengths_[i]);
      scores[i] += idf * tf * (kK1 + 1) / (tf + kK1 * (1 - kB + kB * dl / avg));
    }
  }
  return scores;
}

// ---------------------------------------------------------------------------------------
// Intents and headers

std::string detect_intent(std::string_view query) {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> intents = {
      {"why_decision",
       {"왜", "이유", "근거", "rationale", "why", "어째서", "선택", "결정", "채택", "판단", "동기",
        "배경", "어떤 근거", "reason", "decided", "chose"}},
      {"blocker_status",
       {"막", "블로커", "block", "문제", "에러", "안 되", "장애", "이슈", "stuck", "error", "bug",
        "실패"}},
      {"current_progress",
       {"진행", "어디까지", "상황", "status", "얼마나", "현재", "지금", "현황", "progress",
        "완성도"}},
      {"causal_chain",
       {"경위", "히스토리", "어떻게 된", "how did", "과정", "변천", "흐름", "history", "timeline",
        "여기까지", "어떻게 왔", "어떻게 여기", "지금까지"}},
      {"recent_activity", {"최근", "요즘", "lately", "recent", "마지막", "방금", "오늘", "어제"}},
  };
  std::string q = lower_unicode(query);
  if (trim(q).empty()) return "general";
  std::string best = "general";
  int best_hits = 0;
  for (const auto& [intent, keywords] : intents) {
    int hits = 0;
    for (const std::string& k : keywords) hits += contains(q, k) ? 1 : 0;
    if (hits > best_hits) {
      best_hits = hits;
      best = intent;
    }
  }
  return best;
}

ZcpRecord parse_zcp(const std::vector<std::pair<std::string, std::string>>& headers) {
  auto last = [&](const std::string& key) -> std::string {
    std::string value;
    for (const auto& [k, v] : headers)
      if (k == key) value = v;
    return value;
  };
  auto get = [&](const std::string& key) -> std::string {
    std::string v = last("ZCP-" + key);
    if (v.empty()) v = last("ACP-" + key);
    return v;
  };
  ZcpRecord r;
  if (std::string v = get("Type"); !v.empty()) r.type = v;
  r.object = get("Object");
  r.agent = get("Agent");
  if (std::string v = trim(get("Confidence")); !v.empty()) {
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    bool hex = v.find_first_of("xX") != std::string::npos;
    if (end == v.c_str() + v.size() && !hex && std::isfinite(d)) r.confidence = d;
  }
  r.decision = get("Decision");
  r.decision_why = get("Decision-Why");
  r.decision_alt = get("Decision-Alt");
  r.blocker = get("Blocker");
  r.new_state = get("New-State");
  if (std::string v = trim(get("Progress")); !v.empty()) {
    size_t i = (v[0] == '+' || v[0] == '-') ? 1 : 0;
    bool digits = i < v.size() && v.find_first_not_of("0123456789", i) == std::string::npos;
    if (digits && v.size() < 19) r.progress = std::stoll(v);
  }
  r.space = get("Space");
  return r;
}

ZcpRecord parse_zcp(const CommitRecord& commit) { return parse_zcp(commit.headers); }

ojson DecisionRecord::to_json() const {
  ojson j = ojson::object();
  j["sha"] = sha;
  j["when"] = when;
  j["what"] = what;
  j["why"] = why;
  j["alternatives"] = alternatives;
  j["context_before"] = context_before;
  j["agent"] = agent;
  j["confidence"] = confidence;
  return j;
}

ojson BlockerRecord::to_json() const {
  ojson j = ojson::object();
  j["state"] = state;
  j["sha"] = sha;
  j["when"] = when;
  j["description"] = description;
  j["caused_by"] = caused_by;
  j["agent"] = agent;
  return j;
}

std::optional<int64_t> parse_iso_time(std::string_view text) {
  std::string s = trim(text);
  int y, mo, d, h = 0, mi = 0, sec = 0;
  int consumed = 0;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) != 3 || consumed != 10)
    return std::nullopt;
  size_t pos = 10;
  if (pos < s.size() && (s[pos] == 'T' || s[pos] == ' ')) {
    int c2 = 0;
    if (std::sscanf(s.c_str() + pos + 1, "%2d:%2d:%2d%n", &h, &mi, &sec, &c2) != 3 || c2 != 8)
      return std::nullopt;
    pos += 9;
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    }
  }
  int64_t offset = 0;
  if (pos < s.size()) {
    if (s[pos] == 'Z' && pos + 1 == s.size()) {
      pos = s.size();
    } else if (s[pos] == '+' || s[pos] == '-') {
      int oh = 0, om = 0, c3 = 0;
      if (std::sscanf(s.c_str() + pos + 1, "%2d:%2d%n", &oh, &om, &c3) != 2 || c3 != 5 ||
          pos + 6 != s.size())
        return std::nullopt;
      offset = (s[pos] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    } else {
      return std::nullopt;
    }
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  return static_cast<int64_t>(timegm(&tm)) - offset;
}

bool blockers_match(std::string_view a, std::string_view b) {
  if (prefix_chars(a, 40) == prefix_chars(b, 40)) return true;
  std::set<std::string> ka = blocker_keys(a), kb = blocker_keys(b);
  if (ka.empty() || kb.empty()) return false;
  size_t common = 0;
  for (const auto& k : ka) common += kb.count(k);
  size_t all = ka.size() + kb.size() - common;
  return static_cast<double>(common) / static_cast<double>(all) >= 0.4;
}

// ---------------------------------------------------------------------------------------
// DAGContextRules

DAGContextRules::DAGContextRules(MemoryRepository repo) : repo_(std::move(repo)) {}

int64_t DAGContextRules::now() const { return now_ ? *now_ : now_unix(); }

std::span<const CommitRecord> DAGContextRules::commits(int limit) {
  // A read with a larger limit that came back short holds the whole history.
  bool exhausted = static_cast<int>(commits_.size()) < commits_read_;
  if (limit > commits_read_ && !exhausted) {
    commits_ = repo_.log(limit);
    commits_read_ = limit;
  }
  std::span<const CommitRecord> all(commits_);
  return all.first(std::min(all.size(), static_cast<size_t>(std::max(limit, 0))));
}

std::map<std::string, std::string> DAGContextRules::head_documents(size_t max_chars) {
  std::map<std::string, std::string> out;
  for (auto& [path, text] : repo_.head_documents()) {
    bool cut = false;
    std::string kept = prefix_chars(text, max_chars, &cut);
    if (cut) kept += "\n… (truncated)";
    out.emplace(path, std::move(kept));
  }
  return out;
}

std::vector<DecisionRecord> DAGContextRules::decision_chain(int limit) {
  std::vector<DecisionRecord> out;
  if (limit <= 0) return out;
  std::span<const CommitRecord> log = commits(100);
  for (size_t i = 0; i < log.size(); ++i) {
    ZcpRecord z = parse_zcp(log[i]);
    if (z.type != "decision" || z.decision.empty()) continue;
    DecisionRecord d;
    d.sha = log[i].sha;
    d.when = log[i].time;
    d.what = z.decision;
    d.why = z.decision_why;
    d.alternatives = z.decision_alt;
    d.context_before = i + 1 < log.size() ? log[i + 1].subject : "project start";
    d.agent = z.agent;
    d.confidence = z.confidence;
    out.push_back(std::move(d));
    if (static_cast<int>(out.size()) >= limit) break;
  }
  return out;
}

std::vector<BlockerRecord> DAGContextRules::active_blockers() {
  std::span<const CommitRecord> log = commits(200);
  std::vector<std::pair<std::string, BlockerRecord>> records;  // key text → record, in order
  for (size_t k = log.size(); k-- > 0;) {
    const CommitRecord& c = log[k];
    ZcpRecord z = parse_zcp(c);
    if (z.blocker.empty()) continue;
    if (z.type == "blocker_added") {
      BlockerRecord r;
      r.sha = c.sha;
      r.when = c.time;
      r.description = z.blocker;
      r.caused_by = k + 1 < log.size() ? log[k + 1].subject : "project start";
      r.agent = z.agent;
      bool placed = false;
      for (auto& [key, rec] : records) {
        if (blockers_match(key, z.blocker)) {
          rec = r;
          placed = true;
          break;
        }
      }
      if (!placed) records.emplace_back(z.blocker, r);
    } else if (z.type == "blocker_resolved") {
      for (auto& [key, rec] : records) {
        if (blockers_match(key, z.blocker)) {
          rec.state = "resolved";
          break;
        }
      }
    }
  }
  std::vector<BlockerRecord> out;
  for (auto& [_, rec] : records)
    if (rec.state == "added") out.push_back(rec);
  return out;
}

double DAGContextRules::memory_quality() {
  std::span<const CommitRecord> log = commits(100);
  if (log.empty()) return 0.0;
  double richness = std::min(static_cast<double>(log.size()) / 20.0, 1.0);
  double recency = 0.5;
  if (auto t = parse_iso_time(log.front().time)) {
    // A commit dated in the future (clock skew) counts as today, not as fresher than now.
    int64_t d = std::max<int64_t>(0, whole_days(now(), *t));
    recency = std::max(0.0, 1.0 - static_cast<double>(d) / 30.0);
  }
  std::set<std::string> types;
  double conf_sum = 0;
  int conf_n = 0;
  for (const CommitRecord& c : log) {
    ZcpRecord z = parse_zcp(c);
    if (z.type != "unknown") types.insert(z.type);
    if (z.confidence > 0) {
      conf_sum += z.confidence;
      ++conf_n;
    }
  }
  double diversity = std::min(static_cast<double>(types.size()) / 7.0, 1.0);
  double confidence = conf_n ? conf_sum / conf_n : 0.5;
  return round1((0.3 * richness + 0.2 * recency + 0.3 * diversity + 0.2 * confidence) * 100.0);
}

std::vector<DAGContextRules::Scored> DAGContextRules::score_commits(std::string_view query,
                                                                     int limit) {
  std::span<const CommitRecord> log = commits(limit);
  std::vector<ZcpRecord> zs;
  std::vector<std::string> texts;
  for (const CommitRecord& c : log) {
    ZcpRecord z = parse_zcp(c);
    std::vector<std::string> parts;
    for (const std::string* p : std::initializer_list<const std::string*>{
             &c.subject, &c.body, &z.decision, &z.decision_why, &z.blocker, &z.object})
      if (!p->empty()) parts.push_back(*p);
    texts.push_back(join(parts, " "));
    zs.push_back(std::move(z));
  }
  bool has_query = !trim(query).empty();
  std::vector<double> text_scores(log.size(), 0.0);
  if (has_query) {
    BM25 bm;
    bm.index(texts);
    std::vector<double> raw = bm.score(query);
    double top = raw.empty() ? 0.0 : *std::max_element(raw.begin(), raw.end());
    if (top > 0)
      for (size_t i = 0; i < raw.size(); ++i) text_scores[i] = raw[i] / top;
  }
  std::string intent = detect_intent(query);
  const int64_t t_now = now();
  std::vector<Scored> out;
  for (size_t i = 0; i < log.size(); ++i) {
    const ZcpRecord& z = zs[i];
    double structure = intent_boost(intent, z.type) / 3.0 + 0.3 * z.confidence;
    if (!log[i].parents.empty()) structure += 0.1;
    if (z.type == "decision" || z.type == "blocker_added" || z.type == "goal_set") structure += 0.2;
    structure = std::min(structure, 1.0);
    double recency = 0.5;
    if (auto t = parse_iso_time(log[i].time)) {
      int64_t a = std::max<int64_t>(0, whole_days(t_now, *t));
      recency = std::exp(-static_cast<double>(a) / 30.0);
    }
    double final_score = has_query ? 0.5 * text_scores[i] + 0.3 * structure + 0.2 * recency
                                   : 0.4 * structure + 0.6 * recency;
    out.push_back({i, final_score});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Scored& a, const Scored& b) { return a.score > b.score; });
  return out;
}

// ---------------------------------------------------------------------------------------
// The context report

namespace {

constexpr int kReportBudget = 8000;
constexpr int kSectionSearchBudget = 4000;

const std::vector<std::string>& meta_keywords() {
  static const std::vector<std::string> words = {
      "aka",  "alias", "aliases", "별칭", "정규id", "별칭처리", "병합이유", "정규문서", "노드 병합",
      "노드 중복", "병합 대상", "통합된 정보"};
  return words;
}

const Regex& body_field_re() {
  static const Regex r(R"(^>>(\w+):\s*(.+)$)", kMultiline);
  return r;
}

struct HeadGraph {
  std::vector<std::pair<std::string, ZMDDocument>> docs;  // path → legacy document
  OrderedMap<ZMDEntity> entities;  // first record per name; later references added
  std::vector<ZMDEdge> edges;
};

HeadGraph read_head_graph(const std::map<std::string, std::string>& docs) {
  HeadGraph g;
  for (const auto& [path, text] : docs) {
    ZMDDocument doc = parse_zmd(text);
    for (const auto& [name, entity] : doc.entities) {
      auto [slot, inserted] = g.entities.try_emplace(name, entity);
      if (!inserted) slot->references += entity.references;
    }
    g.edges.insert(g.edges.end(), doc.edges.begin(), doc.edges.end());
    g.docs.emplace_back(path, std::move(doc));
  }
  return g;
}

std::string edge_label(const ZMDEdge& e) { return e.label.empty() ? "" : " (" + e.label + ")"; }

std::string graph_answer(std::string_view query, const std::string& intent, const HeadGraph& g) {
  std::vector<std::string> tokens = tokenize(query);
  std::string q = lower_unicode(query);
  // Lookup entries in order: each entity's lower-cased name, then its aliases.
  std::vector<std::pair<std::string, const ZMDEntity*>> lookup;
  for (const auto& [name, e] : g.entities) {
    lookup.emplace_back(lower_unicode(name), &e);
    for (const std::string& a : e.aliases)
      if (std::string t = trim(a); !t.empty()) lookup.emplace_back(lower_unicode(t), &e);
  }
  std::vector<const ZMDEntity*> matched;
  std::set<const ZMDEntity*> seen;
  for (const auto& [entry, e] : lookup) {
    if (seen.count(e)) continue;
    size_t entry_len = utf8_length(entry);
    bool hit = false;
    if (entry_len >= 2) {
      for (const std::string& t : tokens) {
        size_t tl = utf8_length(t);
        if (tl < 2) continue;
        if (contains(entry, t) || contains(t, entry) ||
            (tl >= 3 && entry_len >= 3 && (entry.starts_with(t) || t.starts_with(entry)))) {
          hit = true;
          break;
        }
      }
    }
    if (!hit && entry_len >= 3 && contains(q, entry)) hit = true;
    if (hit) {
      seen.insert(e);
      matched.push_back(e);
    }
  }
  if (matched.empty()) return "";

  std::vector<std::string> lines;
  lines.push_back("## ZMD Graph Search Results _(query: \"" + std::string(query) + "\")_");
  for (size_t i = 0; i < matched.size() && i < 5; ++i) {
    const ZMDEntity& e = *matched[i];
    std::string low = lower_unicode(e.name);
    lines.push_back("### " + (e.sigil.empty() ? std::string() : "[" + e.sigil + "]") + " " +
                    e.name + " (" + e.type + ")");
    std::vector<std::string> in, out;
    for (const ZMDEdge& edge : g.edges) {
      if (lower_unicode(edge.target) == low) in.push_back("  ← " + edge.source + edge_label(edge));
      if (lower_unicode(edge.source) == low) out.push_back("  → " + edge.target + edge_label(edge));
    }
    if (!in.empty()) {
      lines.push_back("**Causes/Inputs:**");
      lines.insert(lines.end(), in.begin(), in.end());
    }
    if (!out.empty()) {
      lines.push_back("**Effects/Outputs:**");
      lines.insert(lines.end(), out.begin(), out.end());
    }
    for (const auto& [path, doc] : g.docs) {
      for (const auto& [fname, content] : doc.fields) {
        if (!contains(lower_unicode(content), low)) continue;
        lines.push_back(">>" + fname + ": " + prefix_chars(replace_references(content), 300));
      }
    }
    lines.push_back("");
  }
  if (intent == "why_decision") {
    std::vector<std::string> chain;
    std::string current = matched[0]->name;
    std::set<std::string> visited;
    for (int step = 0; step < 5; ++step) {
      std::string low = lower_unicode(current);
      if (!visited.insert(low).second) break;
      const ZMDEdge* first = nullptr;
      for (const ZMDEdge& edge : g.edges) {
        if (lower_unicode(edge.target) == low) {
          first = &edge;
          break;
        }
      }
      if (!first) break;
      chain.push_back("  " + first->source + edge_label(*first) + " → " + current);
      current = first->source;
    }
    if (!chain.empty()) {
      lines.push_back("**Causal Chain:**");
      lines.insert(lines.end(), chain.begin(), chain.end());
      lines.push_back("");
    }
  }
  if (intent == "blocker_status") {
    std::vector<std::string> blockers;
    for (const auto& [name, e] : g.entities)
      if (e.type == "blocker")
        blockers.push_back("  - [[!" + name + "]] (referenced " + std::to_string(e.references) +
                           " times)");
    if (!blockers.empty()) {
      lines.push_back("**Active Blockers:**");
      lines.insert(lines.end(), blockers.begin(), blockers.end());
      lines.push_back("");
    }
  }
  return join(lines, "\n");
}

struct DocSection {
  std::string path, heading, body;
  double score = 0;
};

std::vector<DocSection> split_sections(const std::string& path, const std::string& text) {
  std::vector<DocSection> out;
  std::string heading;
  std::vector<std::string> lines;
  auto flush = [&] {
    std::string body = trim(join(lines, "\n"));
    if (!body.empty()) out.push_back({path, heading, body, 0});
  };
  for (const std::string& line : split(text, '\n')) {
    if (line.starts_with("## ") || line.starts_with("### ")) {
      flush();
      lines.clear();
      size_t k = line.find_first_not_of('#');
      heading = trim(std::string_view(line).substr(k == std::string::npos ? line.size() : k));
    }
    lines.push_back(line);
  }
  flush();
  return out;
}

bool is_meta_section(const DocSection& s) {
  std::string heading = lower_unicode(s.heading);
  std::string body = lower_unicode(s.body);
  int in_body = 0;
  for (const std::string& k : meta_keywords()) {
    if (contains(heading, k)) return true;
    in_body += contains(body, k) ? 1 : 0;
  }
  if (in_body >= 3) return true;
  int content_lines = 0;
  for (const std::string& line : split(s.body, '\n')) {
    std::string t = trim(line);
    if (!t.empty() && !t.starts_with("#")) ++content_lines;
  }
  return content_lines < 2;
}

std::string section_search(std::string_view query, const std::map<std::string, std::string>& docs,
                           const HeadGraph& g) {
  std::vector<std::string> original = unique(tokenize(query));
  std::vector<std::string> names;
  for (const auto& [name, _] : g.entities) names.push_back(lower_unicode(name));

  std::vector<std::string> expanded = original;
  for (const std::string& t : original) {
    size_t i = 0;
    for (const auto& [name, e] : g.entities) {
      const std::string& low = names[i++];
      if (!contains(low, t) && !contains(t, low)) continue;
      for (const std::string& a : e.aliases)
        for (std::string& x : tokenize(a)) expanded.push_back(std::move(x));
      for (std::string& x : tokenize(name)) expanded.push_back(std::move(x));
    }
  }
  expanded = unique(expanded);
  std::set<std::string> original_set(original.begin(), original.end());
  std::vector<std::string> entity_tokens, subject_tokens, content_tokens;
  for (const std::string& t : expanded)
    if (!original_set.count(t)) entity_tokens.push_back(t);
  for (const std::string& t : original) {
    bool subject = false;
    for (const std::string& n : names) subject = subject || contains(n, t);
    (subject ? subject_tokens : content_tokens).push_back(t);
  }

  std::vector<DocSection> sections;
  for (const auto& [path, text] : docs)
    for (DocSection& s : split_sections(path, text))
      if (!is_meta_section(s)) sections.push_back(std::move(s));
  if (sections.empty()) return "";

  std::vector<std::string> texts;
  for (const DocSection& s : sections) texts.push_back(s.heading + " " + s.body);
  BM25 bm;
  bm.index(texts);
  std::vector<double> base = bm.score(query);
  for (size_t i = 0; i < sections.size(); ++i) {
    DocSection& s = sections[i];
    std::string heading = lower_unicode(s.heading);
    std::string all = heading + "\n" + lower_unicode(s.body);
    double score = base[i];
    for (const std::string& t : content_tokens) {
      if (contains(heading, t)) score += 12.0;
      if (contains(all, t)) score += 5.0;
    }
    for (const std::string& t : subject_tokens) {
      if (contains(heading, t)) score += 2.0;
      else if (contains(all, t)) score += 1.0;
    }
    for (const std::string& t : entity_tokens) {
      if (contains(all, t)) {
        score += 0.5;
        break;
      }
    }
    for (const Match& m : body_field_re().find_all(s.body)) {
      std::string value = lower_unicode(m.view(s.body, 2));
      for (const std::string& t : content_tokens) {
        if (contains(value, t)) {
          score += 3.0;
          break;
        }
      }
    }
    s.score = score;
  }
  std::stable_sort(sections.begin(), sections.end(),
                   [](const DocSection& a, const DocSection& b) { return a.score > b.score; });

  std::vector<std::string> taken, rendered;
  int used = 0;
  for (const DocSection& s : sections) {
    if (s.score < 0.5 || taken.size() >= 8) break;
    std::string head = prefix_chars(trim(s.body), 200);
    if (std::find(taken.begin(), taken.end(), head) != taken.end()) continue;
    std::string text = "### `" + s.path + "`" + (s.heading.empty() ? "" : " — " + s.heading) +
                       "\n" + s.body;
    int cost = estimate_tokens(text);
    if (used + cost > kSectionSearchBudget) {
      int remaining = kSectionSearchBudget - used;
      if (remaining > 100)
        rendered.push_back(prefix_chars(text, static_cast<size_t>(remaining) * 2) +
                           "\n… _(truncated)_");
      break;
    }
    used += cost;
    taken.push_back(head);
    rendered.push_back(std::move(text));
  }
  return join(rendered, "\n\n");
}

std::string head_dump(const std::map<std::string, std::string>& docs, bool with_note) {
  std::vector<std::string> parts;
  for (const auto& [path, text] : docs) parts.push_back("### `" + path + "`\n" + trim(text));
  return std::string("## Current HEAD Documents\n") +
         (with_note ? "_This is what is true right now._\n" : "") + join(parts, "\n\n");
}

std::string apply_budget(const std::vector<std::string>& sections, int budget) {
  std::vector<std::string> kept;
  int used = 0;
  for (const std::string& s : sections) {
    int cost = estimate_tokens(s);
    if (used + cost > budget) {
      int remaining = budget - used;
      if (remaining > 200)
        kept.push_back(prefix_chars(s, static_cast<size_t>(remaining) * 2) +
                       "\n\n… _(truncated due to token budget)_");
      break;
    }
    used += cost;
    kept.push_back(s);
  }
  return join(kept, "\n\n");
}

}  // namespace

std::string DAGContextRules::build_context_for_ai(std::string_view query) {
  const bool has_query = !trim(query).empty();
  const std::string intent = detect_intent(query);
  commits(200);  // one log walk serves every section below
  std::map<std::string, std::string> docs = head_documents();
  HeadGraph graph = read_head_graph(docs);
  std::vector<std::string> sections;

  if (has_query && !graph.entities.empty()) {
    std::string answer = graph_answer(query, intent, graph);
    if (!answer.empty()) sections.push_back(std::move(answer));
  }

  if (docs.empty()) {
    sections.push_back("_No HEAD documents (empty space)_");
  } else if (has_query) {
    std::string found = section_search(query, docs, graph);
    sections.push_back(found.empty() ? head_dump(docs, false)
                                     : "## Related Information\n" + found);
  } else {
    sections.push_back(head_dump(docs, true));
  }

  std::vector<BlockerRecord> blockers = active_blockers();
  if (!blockers.empty()) {
    std::vector<std::string> lines = {"## Unresolved Issues (" + std::to_string(blockers.size()) +
                                      ")"};
    for (const BlockerRecord& b : blockers) {
      lines.push_back("- **[BLOCK]** " + b.description);
      if (!b.caused_by.empty()) lines.push_back("  _Context: " + b.caused_by + "_");
    }
    sections.push_back(join(lines, "\n"));
  }

  std::vector<Scored> scored = score_commits(query, 100);
  std::span<const CommitRecord> log = commits(100);
  std::vector<Scored> kept;
  for (const Scored& s : scored) {
    if (has_query) {
      if (kept.size() >= 15) break;
      if (s.score > 0.1) kept.push_back(s);
    } else {
      if (kept.size() >= 12) break;
      kept.push_back(s);
    }
  }
  if (!kept.empty()) {
    std::vector<std::string> lines;
    lines.push_back(has_query ? "## Related Events _(search: \"" + std::string(query) +
                                    "\", intent: " + intent + ")_"
                              : std::string("## Recent Key Events"));
    for (const Scored& s : kept) {
      const CommitRecord& c = log[s.index];
      ZcpRecord z = parse_zcp(c);
      if (z.type == "unknown") continue;
      std::string line = "- " + icon_for(z.type) + " `" + c.sha + "` **" + c.subject + "**";
      if (has_query) line += " `" + format_fixed(s.score, 2) + "`";
      lines.push_back(line);
      lines.push_back("  _" + z.type + " · " + (z.agent.empty() ? "human" : z.agent) + " · " +
                      prefix_chars(c.time, 10) + "_");
      std::string body = trim(c.body);
      bool cut = false;
      body = prefix_chars(body, 300, &cut);
      if (cut) body += "…";
      for (const std::string& bl : split(body, '\n'))
        if (!trim(bl).empty()) lines.push_back("  > " + bl);
    }
    sections.push_back(join(lines, "\n"));
  }

  if (intent == "why_decision" || intent == "causal_chain") {
    std::vector<DecisionRecord> decisions = decision_chain(7);
    if (!decisions.empty()) {
      std::vector<std::string> lines = {"## Decision History (with causal context)"};
      for (const DecisionRecord& d : decisions) {
        std::string line = "- **" + d.what + "**";
        if (!d.agent.empty()) line += " `" + d.agent + "`";
        if (!d.why.empty()) line += "\n  _Reason: " + d.why + "_";
        if (!d.alternatives.empty()) line += "\n  _Alternatives: " + d.alternatives + "_";
        line += "\n  _Prior context: " + d.context_before + "_";
        lines.push_back(line);
      }
      sections.push_back(join(lines, "\n"));
    }
  }

  if (has_query && !log.empty()) {
    std::vector<std::string> lines;
    int found = 0;
    for (size_t i = 0; i < scored.size() && i < 8 && found < 2; ++i) {
      if (scored[i].score < 0.15) break;
      const CommitRecord& c = log[scored[i].index];
      std::string type = parse_zcp(c).type;
      if (type == "unknown" || type == "context_init" || type == "log_attachment") continue;
      std::optional<std::string> text = repo_.read_log(c.sha);
      if (!text) continue;
      bool cut = false;
      std::string kept_text = prefix_chars(*text, 1500, &cut);
      if (cut) kept_text += "\n\n… _(truncated)_";
      lines.push_back("### `" + c.sha + "` — " + c.subject);
      lines.push_back(kept_text);
      ++found;
    }
    if (found > 0) {
      lines.insert(lines.begin(), {"## Related Conversation Logs",
                                   "_Conversation context at time of commit._"});
      sections.push_back(join(lines, "\n"));
    }
  }

  sections.push_back("_Memory completeness: " + format_fixed(memory_quality(), 1) +
                     "% · ZMD graph: " + std::to_string(graph.entities.size()) + " entities, " +
                     std::to_string(graph.edges.size()) + " relations · Engine: ZMD+BM25 v3_");
  return apply_budget(sections, kReportBudget);
}

}  // namespace zephol::legacy
