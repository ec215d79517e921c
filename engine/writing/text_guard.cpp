/*
 * Byte-level checks on UTF-8 text bound for ZMD lines and commit messages. Predicates scan the
 * text, and the require_ functions turn a hit into an Error that begins with the caller's label.
 * The line-structure check runs before the control-character check, so text that fails both is
 * reported for its structure.
 */
#include "writing/text_guard.h"

#include "util/error.h"

namespace zephol {

namespace {
bool has_line_break(std::string_view text) {
  if (text.find_first_of("\r\n\v\f") != std::string_view::npos) return true;
  // U+0085, U+2028 and U+2029 end lines for readers that split on Unicode line breaks.
  return text.find("\xC2\x85") != std::string_view::npos ||
         text.find("\xE2\x80\xA8") != std::string_view::npos ||
         text.find("\xE2\x80\xA9") != std::string_view::npos;
}
void require_no_control_character(std::string_view what, std::string_view text) {
  if (has_control_character(text))
    throw Error(std::string(what) + " must not contain control characters");
}

}  // namespace

bool has_control_character(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because with a signed char every byte from 0x80 up would be negative and pass the
    // c < 0x20 test, refusing ordinary UTF-8 such as Korean.
    auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') ||
        c == 0x7F)
      return true;
    // C1 controls are U+0080..U+009F, UTF-8 C2 80..C2 9F; U+0085 is a line break.
    if (c == 0xC2 && i + 1 < text.size()) {
      // C2 9B is refused, while C2 A0 (no-break space) passes.
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F && next != 0x85) return true;
    }
  }
  return false;
}

bool breaks_zmd_structure(std::string_view text) {
  return has_line_break(text) || text.find("[[") != std::string_view::npos ||
         text.find("]]") != std::string_view::npos || text.find(">>") != std::string_view::npos;
}

void require_plain_name(std::string_view what, std::string_view text) {
  if (breaks_zmd_structure(text))
    throw Error(std::string(what) + " must not contain line breaks, \"[[\", \"]]\" or \">>\"");
  require_no_control_character(what, text);
}

void require_single_line(std::string_view what, std::string_view text) {
  if (has_line_break(text)) throw Error(std::string(what) + " must be a single line");
  require_no_control_character(what, text);
}

void require_commit_body(std::string_view body) {
  // Exactly 65536 bytes still pass; 65537 fail.
  if (body.size() > kMaxBodyBytes) throw Error("body must be 64KB or less");
  if (body.find('\0') != std::string_view::npos)
    throw Error("body must not contain NUL characters");
}

}  // namespace zephol
