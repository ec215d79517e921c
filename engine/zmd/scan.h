// Character-level helpers of the ZMD reader: UTF-8 decoding, the Unicode classes the
// grammar uses (white space, word characters, decimal digits), trimming and lower-casing
// on string_views. Inputs are valid UTF-8 (the parser sanitises first); an invalid byte is
// still read safely as one code point of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zephol::zmdscan {

// Decodes the code point at s[i] (i < s.size()); sets *len to its byte length (1..4).
inline char32_t decode_at(std::string_view s, size_t i, size_t* len) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    *len = 1;
    return c;
  }
  size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (need == 1 || i + need > s.size()) {
    *len = 1;
    return 0xFFFD;
  }
  char32_t cp = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < need; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) {
      *len = 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  *len = need;
  return cp;
}

// Start of the code point that ends right before byte `end` (end > 0).
inline size_t prev_start(std::string_view s, size_t end) {
  size_t k = end - 1;
  size_t steps = 0;
  while (k > 0 && steps < 3 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) {
    --k;
    ++steps;
  }
  return k;
}

// Unicode white space (the classes of str.isspace: ASCII controls 9-13 and 28-31, space,
// NEL, and the separator categories Zs, Zl, Zp).
bool is_space_cp(char32_t cp);
// Word character: a letter or number of any script, or the underscore.
bool is_word_cp(char32_t cp);
// Decimal digit of any script; *value receives its value 0-9.
bool is_digit_cp(char32_t cp, int* value);

inline bool is_space_at(std::string_view s, size_t i, size_t* len) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    *len = 1;
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
  }
  return is_space_cp(decode_at(s, i, len));
}

inline bool is_word_at(std::string_view s, size_t i, size_t* len) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    *len = 1;
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return is_word_cp(decode_at(s, i, len));
}

// First byte at or after i that is not white space (s.size() when none).
inline size_t skip_space(std::string_view s, size_t i) {
  size_t len;
  while (i < s.size() && is_space_at(s, i, &len)) i += len;
  return i;
}

// Position of `needle` (not empty) in `hay` at or after `pos`, or npos. Unlike
// string_view::find, which stops at every occurrence of the needle's first byte, this
// looks for its last byte, which in the needles of the grammar ("]]:", "\n@@", "->", an
// arrow's last UTF-8 byte) is the rarer one.
inline size_t find_text(std::string_view hay, std::string_view needle, size_t pos = 0) {
  const size_t m = needle.size();
  const char last = needle[m - 1];
  size_t i = pos + m - 1;
  while (i < hay.size()) {
    const void* hit = std::memchr(hay.data() + i, last, hay.size() - i);
    if (!hit) break;
    i = static_cast<size_t>(static_cast<const char*>(hit) - hay.data());
    if (std::memcmp(hay.data() + i - (m - 1), needle.data(), m - 1) == 0) return i - (m - 1);
    ++i;
  }
  return std::string_view::npos;
}

std::string_view trim_view_slow(std::string_view s);
// Removes leading and trailing Unicode white space.
inline std::string_view trim_view(std::string_view s) {
  // Most texts start and end with an ASCII character that is not white space; a text
  // ending in multi-byte white space ends in a continuation byte, never in ASCII.
  if (!s.empty()) {
    const unsigned char f = static_cast<unsigned char>(s.front());
    const unsigned char b = static_cast<unsigned char>(s.back());
    if (f > ' ' && f < 0x80 && b > ' ' && b < 0x80) return s;
  }
  return trim_view_slow(s);
}
// Full Unicode lower-casing (fast path for ASCII).
std::string lower(std::string_view s);
// ASCII case-insensitive prefix test.
bool istarts_with_ascii(std::string_view s, std::string_view prefix);

}  // namespace zephol::zmdscan
