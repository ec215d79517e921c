// Intents, ZCP header records, decisions and blockers of the legacy rule context.
#include "legacy/context_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

#include "legacy/reader.h"
#include "legacy/regex.h"
#include "legacy/rule_text.h"
#include "util/text.h"
#include "util/time.h"

namespace zephol::legacy {

using namespace rule_text;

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
  // A blank query has no keywords to count.
  if (trim(q).empty()) return "general";
  std::string best = "general";
  int best_hits = 0;
  for (const auto& [intent, keywords] : intents) {
    int hits = 0;
    // This is a substring test, so "blocked" hits "block". A keyword counts once however often it
    // occurs.
    for (const std::string& k : keywords) hits += contains(q, k) ? 1 : 0;
    // The strict comparison lets the earlier intent win a tie: "왜 실패" hits why_decision and
    // blocker_status once each and gives why_decision. Reordering the table changes such results.
    if (hits > best_hits) {
      best_hits = hits;
      best = intent;
    }
  }
  return best;
}

ZcpRecord parse_zcp(const std::vector<std::pair<std::string, std::string>>& headers) {
  // When a header is repeated, the last value wins, even if it is empty.
  auto last = [&](const std::string& key) -> std::string {
    std::string value;
    for (const auto& [k, v] : headers)
      if (k == key) value = v;
    return value;
  };
  auto get = [&](const std::string& key) -> std::string {
    std::string v = last("ZCP-" + key);
    // The ACP- spelling is read only when the ZCP- one is absent or empty.
    if (v.empty()) v = last("ACP-" + key);
    return v;
  };
  ZcpRecord r;
  // Without a Type header the record keeps its default type.
  if (std::string v = get("Type"); !v.empty()) r.type = v;
  r.object = get("Object");
  r.agent = get("Agent");
  if (std::string v = trim(get("Confidence")); !v.empty()) {
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    bool hex = v.find_first_of("xX") != std::string::npos;
    // The whole text must be a number, so "0.9 high" is ignored. strtod() also accepts hex,
    // infinity and NaN, which are refused here.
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
    // Fewer than 19 characters means at most 18 digits, which fit in 64 bits, so stoll() cannot
    // throw out of range. A lone sign or "80%" has failed the digit test.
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
  // %n stores how many characters were read and is not counted in the result of 3. Requiring 10
  // rejects unpadded dates such as "2024-1-5". A date alone means midnight UTC.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) != 3 || consumed != 10)
    return std::nullopt;
  size_t pos = 10;
  if (pos < s.size() && (s[pos] == 'T' || s[pos] == ' ')) {
    int c2 = 0;
    if (std::sscanf(s.c_str() + pos + 1, "%2d:%2d:%2d%n", &h, &mi, &sec, &c2) != 3 || c2 != 8)
      return std::nullopt;
    // Skips the separator and the eight characters of the time.
    pos += 9;
    if (pos < s.size() && s[pos] == '.') {
      // Fractions of a second are read over and dropped.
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
      // The offset must be a sign plus HH:MM and end the text, so "+0900" is refused.
      if (std::sscanf(s.c_str() + pos + 1, "%2d:%2d%n", &oh, &om, &c3) != 2 || c3 != 5 ||
          pos + 6 != s.size())
        return std::nullopt;
      offset = (s[pos] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    } else {
      return std::nullopt;
    }
  }
  // Second 60 is allowed for leap seconds; timegm() carries it into the next minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  // timegm() reads the fields as UTC, whatever the local zone. Subtracting the offset turns
  // 09:00+09:00 into 00:00 UTC.
  return static_cast<int64_t>(timegm(&tm)) - offset;
}

bool blockers_match(std::string_view a, std::string_view b) {
  // Equal openings match without looking at words, so two empty texts match as well.
  if (prefix_chars(a, 40) == prefix_chars(b, 40)) return true;
  std::set<std::string> ka = blocker_keys(a), kb = blocker_keys(b);
  // With no keys on either side the ratio below would be 0 / 0.
  if (ka.empty() || kb.empty()) return false;
  size_t common = 0;
  for (const auto& k : ka) common += kb.count(k);
  size_t all = ka.size() + kb.size() - common;
  // Shared keys over all distinct keys: {api, server, down} and {api, server, slow} share 2 of 4,
  // and 0.5 is a match.
  return static_cast<double>(common) / static_cast<double>(all) >= 0.4;
}

}  // namespace zephol::legacy
