#include "zmd/scan.h"

#include <utf8proc.h>

#include "util/text.h"

namespace zephol::zmdscan {

bool is_space_cp(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F);
  if (cp == 0x85 || cp == 0xA0) return true;
  if (cp < 0x1680) return false;
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

bool is_word_cp(char32_t cp) {
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
           cp == '_';
  }
  if (cp >= 0xAC00 && cp <= 0xD7A3) return true;  // Hangul syllables, the common case
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

bool is_digit_cp(char32_t cp, int* value) {
  if (cp >= '0' && cp <= '9') {
    *value = static_cast<int>(cp - '0');
    return true;
  }
  if (cp < 0x80) return false;
  if (utf8proc_category(static_cast<utf8proc_int32_t>(cp)) != UTF8PROC_CATEGORY_ND) return false;
  // Decimal digits are encoded in contiguous runs of ten, zero first: find the run's start.
  char32_t start = cp;
  while (start > 0 &&
         utf8proc_category(static_cast<utf8proc_int32_t>(start - 1)) == UTF8PROC_CATEGORY_ND) {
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
