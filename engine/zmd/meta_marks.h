// The inline marks of a ZMD text: agents `@(\w+)`, tags `#(\w+)` and confidence
// `!(\d+\.?\d*)`; and the split of a text into its body and its meta section.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "zmd/scan.h"

namespace zephol::zmdscan {

// Marks `@(\w+)`, `#(\w+)` and `!(\d+\.?\d*)`, in text order.
template <class Fn>
void for_each_word_mark(std::string_view s, char sign, Fn fn) {
  size_t pos = 0;
  while ((pos = s.find(sign, pos)) != std::string_view::npos) {
    size_t i = pos + 1, len;
    while (i < s.size() && is_word_at(s, i, &len)) i += len;
    if (i > pos + 1) {
      fn(s.substr(pos + 1, i - pos - 1));
      pos = i;
    } else {
      pos += 1;
    }
  }
}
template <class Fn>
void for_each_confidence_mark(std::string_view s, Fn fn) {
  size_t pos = 0;
  while ((pos = s.find('!', pos)) != std::string_view::npos) {
    size_t i = pos + 1, len;
    std::string number;
    auto digits = [&] {
      size_t count = 0;
      while (i < s.size()) {
        int d;
        char32_t cp = decode_at(s, i, &len);
        if (!is_digit_cp(cp, &d)) break;
        number.push_back(static_cast<char>('0' + d));
        i += len;
        ++count;
      }
      return count;
    };
    if (digits() == 0) {
      pos += 1;
      continue;
    }
    if (i < s.size() && s[i] == '.') {
      number.push_back('.');
      ++i;
      digits();
    }
    fn(std::strtod(number.c_str(), nullptr));
    pos = i;
  }
}
inline bool has_word_mark(std::string_view s, char sign) {
  bool found = false;
  for_each_word_mark(s, sign, [&](std::string_view) { found = true; });
  return found;
}

// The meta section: the part after the last line feed followed by "---", when it holds an
// agent, confidence or tag mark. Returns true and sets both parts when there is one.
bool split_meta(std::string_view text, std::string_view& body, std::string_view& meta);

}  // namespace zephol::zmdscan
