/*
 * Derives an entity's phase from its type and fields, and turns phase, confidence, validity dates
 * and field timestamps into one multiplier. Both classify and weight read fields through the same
 * helpers, which treat missing, blank or unparsable values as absent, so bad input drops a factor
 * and raises no error. Dates pass through read_instant, which wraps a strict ISO parser with
 * looser fallbacks. Nothing is kept between calls, and the caller supplies the current time.
 */
#include "retrieval/phases.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "util/text.h"
#include "util/time.h"

namespace zephol {
namespace {

constexpr double kDay = 86400.0;

constexpr std::array<std::string_view, 10> kSubjectFacts = {
    "org", "tool", "group", "place", "entity", "person", "company", "document", "resource",
    "organization"};
constexpr std::array<std::string_view, 6> kEventLike = {
    "event", "review", "finding", "decision", "experiment", "empirical_finding"};
constexpr std::array<std::string_view, 5> kClaimLike = {"idea", "stake", "feeling", "question",
                                                        "hypothesis"};
constexpr std::array<std::string_view, 7> kDriftLike = {
    "goal", "concept", "insight", "pattern", "project", "milestone", "commitment"};

// Matches exactly, so the caller must pass a type that is already lower-cased, as classify does.
template <size_t N>
bool in(const std::array<std::string_view, N>& table, std::string_view v) {
  return std::find(table.begin(), table.end(), v) != table.end();
}

// The trimmed value of the field when it is present and not blank.
std::optional<std::string> field(const OrderedMap<std::string>& fields, std::string_view key) {
  const std::string* v = fields.find(key);
  if (!v) return std::nullopt;
  std::string t = trim(*v);
  if (t.empty()) return std::nullopt;
  return t;
}

// A decimal number written the way people write one ("0.3", "1", "-2.5e-1", " .5").
std::optional<double> parse_number(const std::string& s) {
  if (s.empty()) return std::nullopt;
  const char* begin = s.data();
  const char* end = s.data() + s.size();
  // std::from_chars does not accept a leading plus sign, so it is stepped over first.
  if (*begin == '+') ++begin;
  double value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // Requiring ptr to reach the end refuses trailing text such as "0.3 or so". from_chars also
  // reads "nan" and "inf", so a returned value may be either.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Checks the length before reading, so the parser can ask about positions past the end and simply
// get false.
bool digits(std::string_view s, size_t pos, size_t n) {
  if (pos + n > s.size()) return false;
  for (size_t i = pos; i < pos + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// Only for a range that digits() has accepted: it checks neither the bounds nor the characters.
int num(std::string_view s, size_t pos, size_t n) {
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Strict ISO 8601: YYYY-MM-DD, optionally followed by "T" or " " and HH[:MM[:SS[.fff]]],
// optionally followed by an offset +HH:MM / -HH:MM / +HHMM / +HH.
std::optional<double> parse_iso(std::string_view s) {
  if (s.size() < 10 || !digits(s, 0, 4) || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' ||
      !digits(s, 8, 2)) {
    return std::nullopt;
  }
  int y = num(s, 0, 4), mo = num(s, 5, 2), d = num(s, 8, 2);
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || mo < 1 || mo > 12 || d < 1) return std::nullopt;
  // February gets its 29th day only in leap years, so 2024-02-29 is read and 2023-02-29 is
  // refused.
  int max_day = kDays[mo - 1] + (mo == 2 && leap(y) ? 1 : 0);
  if (d > max_day) return std::nullopt;
  double seconds = static_cast<double>(days_from_civil(y, mo, d)) * kDay;
  size_t pos = 10;
  if (pos == s.size()) return seconds;
  if (s[pos] != 'T' && s[pos] != ' ') return std::nullopt;
  ++pos;
  if (!digits(s, pos, 2)) return std::nullopt;
  int hh = num(s, pos, 2), mm = 0;
  double ss = 0;
  pos += 2;
  if (pos < s.size() && s[pos] == ':') {
    if (!digits(s, pos + 1, 2)) return std::nullopt;
    mm = num(s, pos + 1, 2);
    pos += 3;
    if (pos < s.size() && s[pos] == ':') {
      if (!digits(s, pos + 1, 2)) return std::nullopt;
      ss = num(s, pos + 1, 2);
      pos += 3;
      if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
        // Remembers where the fraction begins so that a separator with no digit after it is
        // refused. Any number of digits is accepted, each worth a tenth of the one before.
        size_t start = ++pos;
        double frac = 0, scale = 0.1;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
          frac += (s[pos] - '0') * scale;
          scale /= 10;
          ++pos;
        }
        if (pos == start) return std::nullopt;
        ss += frac;
      }
    }
  }
  // Refuses 24:00 as well as a leap second written as :60.
  if (hh > 23 || mm > 59 || ss >= 60) return std::nullopt;
  seconds += hh * 3600.0 + mm * 60.0 + ss;
  if (pos == s.size()) return seconds;
  if (s[pos] != '+' && s[pos] != '-') return std::nullopt;
  int sign = s[pos] == '+' ? 1 : -1;
  ++pos;
  if (!digits(s, pos, 2)) return std::nullopt;
  int oh = num(s, pos, 2), om = 0;
  pos += 2;
  if (pos < s.size() && s[pos] == ':') ++pos;
  if (pos < s.size()) {
    if (!digits(s, pos, 2)) return std::nullopt;
    om = num(s, pos, 2);
    pos += 2;
  }
  if (pos != s.size() || oh > 23 || om > 59) return std::nullopt;
  // An offset says how far local time is ahead of UTC, so it is subtracted: 10:00 at +02:00
  // becomes 08:00, while a negative offset adds.
  return seconds - sign * (oh * 3600.0 + om * 60.0);
}

}  // namespace

std::optional<double> phase_decay_days(std::string_view phase) {
  if (phase == PHASE_SLOW_DRIFT) return 180.0;
  if (phase == PHASE_DECAYING) return 30.0;
  if (phase == PHASE_LIQUID) return 14.0;
  if (phase == PHASE_PROSPECTIVE) return 30.0;
  return std::nullopt;
}

std::optional<double> read_instant(std::string_view text) {
  // parse_iso knows only numeric offsets, so "Z" is rewritten to the equal "+00:00" beforehand.
  std::string t = replace_all(trim(text), "Z", "+00:00");
  if (t.empty()) return std::nullopt;
  std::string_view v = t;
  if (auto r = parse_iso(v)) return r;
  // The fallbacks keep the date and drop the rest: "2024-05-01 (approx)" is read as midnight UTC
  // of that day.
  if (size_t sp = v.find(' '); sp != std::string_view::npos) {
    if (auto r = parse_iso(v.substr(0, sp))) return r;
  }
  if (size_t tp = v.find('T'); tp != std::string_view::npos) {
    if (auto r = parse_iso(v.substr(0, tp))) return r;
  }
  return std::nullopt;
}

// The first match wins, so the order of the checks is the ranking: dates, volatility, confidence,
// then type. A date only needs to be readable; whether it is past or future does not matter here.
// An unknown volatility word or a confidence of 0.5 or more decides nothing, and an unlisted or
// missing type ends as decaying.
std::string classify(std::optional<std::string_view> type, const OrderedMap<std::string>& fields) {
  std::string t = lower_unicode(type.value_or(""));
  for (const char* key : {"valid_until", "valid_from"}) {
    if (auto v = field(fields, key); v && read_instant(*v)) return std::string(PHASE_PROSPECTIVE);
  }
  if (auto v = field(fields, "volatility")) {
    std::string vol = lower_unicode(*v);
    if (vol == "stable") return std::string(PHASE_CRYSTALLINE);
    if (vol == "evolving") return std::string(PHASE_SLOW_DRIFT);
    if (vol == "volatile") return std::string(PHASE_LIQUID);
  }
  if (auto v = field(fields, "confidence")) {
    if (auto c = parse_number(*v); c && *c < 0.5) return std::string(PHASE_LIQUID);
  }
  if (in(kSubjectFacts, t)) return std::string(PHASE_CRYSTALLINE);
  if (in(kEventLike, t)) return std::string(PHASE_EVENT);
  if (in(kClaimLike, t)) return std::string(PHASE_LIQUID);
  if (in(kDriftLike, t)) return std::string(PHASE_SLOW_DRIFT);
  return std::string(PHASE_DECAYING);
}

double weight(std::string_view phase, const OrderedMap<std::string>& fields,
              const OrderedMap<double>& field_ts, double now) {
  double w = 1.0;
  if (auto v = field(fields, "confidence")) {
    // NaN has to be kept out: std::clamp would pass it through, and the whole product would become
    // NaN.
    if (auto c = parse_number(*v); c && !std::isnan(*c)) {
      w *= 0.4 + 0.6 * std::clamp(*c, 0.0, 1.0);
    }
  }
  if (auto v = field(fields, "valid_until")) {
    if (auto until = read_instant(*v); until && *until < now) w *= 0.3;
  }
  if (auto v = field(fields, "valid_from")) {
    if (auto from = read_instant(*v); from && *from > now) {
      double d = (*from - now) / kDay;
      // Within two weeks of the start the boost grows as the date nears: 1.0 at 14 days, 1.25 at
      // 7, close to 1.5 just before. Anything further off drops to 0.7.
      w *= d <= 14 ? 1 + 0.5 * (14 - d) / 14 : 0.7;
    }
  }
  if (auto tau = phase_decay_days(phase); tau && !field_ts.empty()) {
    double t = 0;
    for (const auto& [key, ts] : field_ts) t = std::max(t, ts);
    // Only the newest field counts, so one fresh edit renews the whole entity. A timestamp later
    // than now is treated as age zero, which stops the factor from rising above 1.
    if (t > 0) w *= std::exp(-(std::max(0.0, now - t) / kDay) / *tau);
  }
  return std::clamp(w, 0.05, 1.6);
}

}  // namespace zephol
