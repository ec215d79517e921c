/*
 * Classifies code points, and trims, lower-cases and compares text for the reader. Each classifier
 * settles ASCII with plain comparisons and asks the Unicode helpers only about the rest; lower
 * makes the same split by first looking for a non-ASCII byte. trim_view_slow does the full trim
 * when the inline check in scan.h cannot return the text unchanged.
 */
#include "zmd/scan.h"

#include "util/text.h"
#include "util/unicode.h"

namespace zephol::zmdscan {

bool is_space_cp(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F);
  if (cp == 0x85 || cp == 0xA0) return true;
  if (cp < 0x1680) return false;
  return is_space_separator(cp);
}

bool is_word_cp(char32_t cp) {
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
           cp == '_';
  }
  if (cp >= 0xAC00 && cp <= 0xD7A3) return true;  // Hangul syllables, the common case
  return is_letter_or_number(cp);
}

bool is_digit_cp(char32_t cp, int* value) {
  if (cp >= '0' && cp <= '9') {
    *value = static_cast<int>(cp - '0');
    return true;
  }
  if (cp < 0x80) return false;
  if (!is_decimal_digit(cp)) return false;
  // Decimal digits are encoded in contiguous runs of ten, zero first: find the run's start.
  char32_t start = cp;
  // Neighbouring runs can touch, so the walk may pass several zeros, which the modulo corrects:
  // U+1D7D9 walks back 11 places to U+1D7CE and gives 11 % 10 = 1.
  while (start > 0 && is_decimal_digit(start - 1)) {
    --start;
  }
  *value = static_cast<int>((cp - start) % 10);
  return true;
}

std::string_view trim_view_slow(std::string_view s) {
  size_t b = 0, len;
  while (b < s.size() && is_space_at(s, b, &len)) b += len;
  size_t e = s.size();
  while (e > b) {
    size_t k = prev_start(s, e);
    if (k < b) break;
    size_t l;
    // A space followed by a stray continuation byte decodes to 1 byte while e lies 2 bytes on, so
    // trimming stops there.
    if (!is_space_at(s, k, &l) || k + l != e) break;
    e = k;
  }
  return s.substr(b, e - b);
}

std::string lower(std::string_view s) {
  bool ascii = true;
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (!ascii) return lower_unicode(s);
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool istarts_with_ascii(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace zephol::zmdscan
