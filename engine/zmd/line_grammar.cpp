/*
 * Recognises field lines (">>key: value") and dated lines ("_2025-01-31") by scanning UTF-8 text
 * by hand, and returns nullopt for a line of another shape. The two matchers are independent and
 * keep no state. A FieldLine holds views into the text it was given, so that text must outlive it.
 */
#include "zmd/line_grammar.h"

#include <cstdint>

#include "util/time.h"
#include "zmd/scan.h"

namespace zephol::zmdscan {

std::optional<FieldLine> match_field_line(std::string_view t) {
  if (t.size() < 4 || t[0] != '>' || t[1] != '>') return std::nullopt;
  size_t i = 2, len;
  if (is_space_at(t, i, &len)) return std::nullopt;
  // The first key character is accepted even if it is a colon, so a key is never empty: ">>:x"
  // does not match.
  i += len;
  while (i < t.size()) {
    const char c = t[i];
    // The first later colon ends the key: ">>a:b:c" gives "a" and "b:c".
    if (c == ':') {
      if (i + 1 >= t.size()) return std::nullopt;
      std::string_view value = trim_view(t.substr(i + 1));
      if (value.empty()) return std::nullopt;
      return FieldLine{t.substr(2, i - 2), value};
    }
    if (static_cast<unsigned char>(c) < 0x80) {
      if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) return std::nullopt;
      ++i;
      continue;
    }
    if (is_space_at(t, i, &len)) return std::nullopt;
    i += len;
  }
  return std::nullopt;
}

namespace {

// Reads `count` decimal digits of any script at s[i]; returns false when fewer.
bool read_digits(std::string_view s, size_t& i, int count, int* value) {
  int v = 0;
  for (int k = 0; k < count; ++k) {
    if (i >= s.size()) return false;
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      ++i;
      continue;
    }
    size_t len;
    char32_t cp = decode_at(s, i, &len);
    int d;
    if (!is_digit_cp(cp, &d)) return false;
    v = v * 10 + d;
    i += len;
  }
  *value = v;
  return true;
}

}  // namespace

std::optional<double> match_timestamp(std::string_view t) {
  if (t.empty() || t[0] != '_') return std::nullopt;
  size_t i = 1;
  int y, mo, d;
  if (!read_digits(t, i, 4, &y) || i >= t.size() || t[i++] != '-') return std::nullopt;
  if (!read_digits(t, i, 2, &mo) || i >= t.size() || t[i++] != '-') return std::nullopt;
  if (!read_digits(t, i, 2, &d)) return std::nullopt;
  int hh = 0, mm = 0, ss = 0;
  if (i < t.size() && (t[i] == ' ' || t[i] == 'T')) {
    size_t j = i + 1;
    int h2, m2, s2;
    // An incomplete time is ignored and the date counts as midnight; a complete but impossible
    // one, such as 25:00:00, rejects the line below.
    if (read_digits(t, j, 2, &h2) && j < t.size() && t[j++] == ':' && read_digits(t, j, 2, &m2) &&
        j < t.size() && t[j++] == ':' && read_digits(t, j, 2, &s2)) {
      hh = h2;
      mm = m2;
      ss = s2;
    }
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || mo < 1 || mo > 12 || d < 1) return std::nullopt;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int month_days = kDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
  // 2024-02-29 passes, while 2025-02-29 exceeds 28 days and fails.
  if (d > month_days || hh > 23 || mm > 59 || ss > 59) return std::nullopt;
  const int64_t days = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  // A time of 01:02:03 adds 3600 + 120 + 3 = 3723 seconds.
  return static_cast<double>(days * 86400 + hh * 3600 + mm * 60 + ss);
}

}  // namespace zephol::zmdscan
