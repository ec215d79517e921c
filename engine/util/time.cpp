/*
 * Formats the system clock or a given Unix time as UTC text. The string functions go through fmt,
 * which splits the seconds with gmtime_r, so the local time zone plays no part. days_from_civil
 * works the other way, from a date to a day number, in integer arithmetic alone.
 */
#include "util/time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zephol {

namespace {
std::tm utc(int64_t secs) {
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}
std::string fmt(const char* f, int64_t secs) {
  std::tm tm = utc(secs);
  char buf[64];
  std::strftime(buf, sizeof buf, f, &tm);
  return buf;
}
}  // namespace

int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Years start in March, which puts the leap day last. 1970-01-01 falls in year 1969: era 4, yoe
  // 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t now_unix() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string iso_utc_seconds(int64_t secs) { return fmt("%Y-%m-%dT%H:%M:%S+00:00", secs); }
std::string now_iso_utc() { return iso_utc_seconds(now_unix()); }
std::string now_compact_utc() { return fmt("%Y%m%dT%H%M%SZ", now_unix()); }
std::string today_utc() { return fmt("%Y-%m-%d", now_unix()); }

std::string now_iso_utc_micro() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  int64_t secs = us / 1000000;
  int64_t frac = us % 1000000;
  std::string base = fmt("%Y-%m-%dT%H:%M:%S", secs);
  if (frac != 0) {
    char buf[16];
    // Zero-padded to six digits: 5 microseconds must read ".000005", not ".5".
    std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(frac));
    base += buf;
  }
  return base + "+00:00";
}

}  // namespace zephol
