#include "store/encoders.h"

#include "util/text.h"

namespace zephol {
namespace {

bool is_ascii_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

// Length of the Hangul syllable (U+AC00..U+D7A3, three UTF-8 bytes) at position i, or 0.
size_t hangul_at(std::string_view s, size_t i) {
  if (i + 3 > s.size()) return 0;
  auto b0 = static_cast<unsigned char>(s[i]);
  auto b1 = static_cast<unsigned char>(s[i + 1]);
  auto b2 = static_cast<unsigned char>(s[i + 2]);
  if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
  unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
  return (cp >= 0xAC00 && cp <= 0xD7A3) ? 3 : 0;
}

}  // namespace

std::vector<std::string> tokenize(std::string_view text) {
  std::vector<std::string> tokens;
  if (text.empty()) return tokens;
  std::string lower = lower_unicode(text);
  std::string_view s = lower;
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (is_ascii_alnum(c)) {
      size_t j = i;
      while (j < s.size() && is_ascii_alnum(static_cast<unsigned char>(s[j]))) ++j;
      tokens.emplace_back(s.substr(i, j - i));
      i = j;
    } else if (hangul_at(s, i)) {
      size_t j = i;
      while (size_t n = hangul_at(s, j)) j += n;
      tokens.emplace_back(s.substr(i, j - i));
      i = j;
    } else {
      ++i;
    }
  }
  return tokens;
}

}  // namespace zephol
