/*
 * Refuses text that would change the line structure of ZMD or of a commit message. One byte search
 * for line breaks serves both guards; the name guard also looks for reference and field marks.
 */
#include "writing/text_guard.h"

#include "util/error.h"

namespace zephol {

namespace {
// Searching raw bytes is enough, since a complete UTF-8 sequence cannot begin inside another
// character.
bool has_line_break(std::string_view text) {
  if (text.find_first_of("\r\n\v\f") != std::string_view::npos) return true;
  // U+0085, U+2028 and U+2029 end lines for readers that split on Unicode line breaks.
  return text.find("\xC2\x85") != std::string_view::npos ||
         text.find("\xE2\x80\xA8") != std::string_view::npos ||
         text.find("\xE2\x80\xA9") != std::string_view::npos;
}
}  // namespace

// Single marks are allowed: "a > b" passes, "x >> y" does not.
bool breaks_zmd_structure(std::string_view text) {
  return has_line_break(text) || text.find("[[") != std::string_view::npos ||
         text.find("]]") != std::string_view::npos || text.find(">>") != std::string_view::npos;
}

void require_plain_name(std::string_view what, std::string_view text) {
  if (breaks_zmd_structure(text))
    throw Error(std::string(what) + " must not contain line breaks, \"[[\", \"]]\" or \">>\"");
}

void require_single_line(std::string_view what, std::string_view text) {
  if (has_line_break(text)) throw Error(std::string(what) + " must be a single line");
}

}  // namespace zephol
