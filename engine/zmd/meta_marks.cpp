#include "zmd/meta_marks.h"

#include <cstring>

namespace zephol::zmdscan {

bool split_meta(std::string_view text, std::string_view& body, std::string_view& meta) {
  // The last "\n---", found forwards: a backward search of a pattern is a byte-by-byte loop.
  size_t dash = std::string_view::npos;
  const char* base = text.data();
  size_t from = 0;
  while (from + 4 <= text.size()) {
    const void* hit = memmem(base + from, text.size() - from, "\n---", 4);
    if (!hit) break;
    dash = static_cast<size_t>(static_cast<const char*>(hit) - base);
    from = dash + 1;
  }
  body = text;
  meta = std::string_view();
  if (dash == std::string_view::npos) return false;
  std::string_view candidate = text.substr(dash + 4);
  bool has_confidence = false;
  for_each_confidence_mark(candidate, [&](double) { has_confidence = true; });
  if (!has_word_mark(candidate, '@') && !has_confidence && !has_word_mark(candidate, '#')) {
    return false;
  }
  meta = candidate;
  body = text.substr(0, dash);
  return true;
}

}  // namespace zephol::zmdscan
