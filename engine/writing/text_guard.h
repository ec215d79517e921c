// Names, keys and targets typed by a user or an AI tool end up inside ZMD lines and
// commit messages. Text that could start a new line, a reference or a field there would
// let one write forge another entity or a ZCP header, so it is refused.
#pragma once

#include <string>
#include <string_view>

namespace zephol {

// True when `text` holds a line break, "[[", "]]" or ">>".
bool breaks_zmd_structure(std::string_view text);

// Throws Error("<what> must not contain line breaks, \"[[\", \"]]\" or \">>\"") when it does.
void require_plain_name(std::string_view what, std::string_view text);

// Throws Error("<what> must be a single line") when `text` holds a line break.
void require_single_line(std::string_view what, std::string_view text);

}  // namespace zephol
