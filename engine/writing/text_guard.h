// Names, keys and targets typed by a user or an AI tool end up inside ZMD lines and
// commit messages. Text that could start a new line, a reference or a field there would
// let one write forge another entity or a ZCP header, so it is refused. Control
// characters are refused too: git ends a commit message at a NUL (the body and every
// ZCP header after it would be lost), and the others are invisible in every view.
#pragma once

#include <string>
#include <string_view>

namespace zephol {

// True when `text` holds a line break, "[[", "]]" or ">>".
bool breaks_zmd_structure(std::string_view text);

// The largest commit body, in UTF-8 bytes, that any write accepts.
inline constexpr size_t kMaxBodyBytes = 65536;

// True when `text` holds a control character other than tab and the line breaks:
// U+0000 to U+001F, U+007F and U+0080 to U+009F.
bool has_control_character(std::string_view text);

// Throws Error("<what> must not contain line breaks, \"[[\", \"]]\" or \">>\"") when it
// does, then Error("<what> must not contain control characters") when it holds one.
void require_plain_name(std::string_view what, std::string_view text);

// Throws Error("<what> must be a single line") when `text` holds a line break, then
// Error("<what> must not contain control characters") when it holds one.
void require_single_line(std::string_view what, std::string_view text);

// The checks of every commit body (free text, many lines): Error("body must be 64KB or
// less") past kMaxBodyBytes, Error("body must not contain NUL characters") for a NUL.
void require_commit_body(std::string_view body);

}  // namespace zephol
