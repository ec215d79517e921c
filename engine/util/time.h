// UTC clock and ISO 8601 formatting.
#pragma once

#include <cstdint>
#include <string>

namespace zephol {

// "2025-03-14T09:15:00+00:00" for a Unix time in seconds.
std::string iso_utc_seconds(int64_t unix_seconds);
// The current time as "2025-03-14T09:15:00.123456+00:00" (microseconds when non-zero).
std::string now_iso_utc_micro();
// The current time as "2025-03-14T09:15:00+00:00".
std::string now_iso_utc();
// The current time as "20250314T091500Z".
std::string now_compact_utc();
// The current UTC date as "2025-03-14".
std::string today_utc();
// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12, day 1-31).
int64_t days_from_civil(int64_t year, unsigned month, unsigned day);
// Current Unix time in seconds.
int64_t now_unix();

}  // namespace zephol
