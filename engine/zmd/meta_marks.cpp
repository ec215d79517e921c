#include "zmd/meta_marks.h"

namespace zephol::zmdscan {

bool split_meta(std::string_view text, std::string_view& body, std::string_view& meta) {
  // The last "\n---", found forwards: a backward search of a pattern is a byte-by-byte loop.
  size_t dash = std::string_view::npos;
  for (size_t at = find_text(text, "\n---"); at != std::string_view::npos;
       at = find_text(text, "\n---", at + 1)) {
    dash = at;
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
