// The line-level constructs of the ZMD grammar: field lines (`>>name: value`) and block
// timestamp lines (`_2025-03-02 09:15:00 UTC_`), matched on a trimmed line.
#pragma once

#include <optional>
#include <string_view>

namespace zephol::zmdscan {

// The per-line field pattern `^>>(\S+?):\s*(.+)` on a trimmed line.
struct FieldLine {
  std::string_view name;
  std::string_view value;  // trimmed, non-empty
};
std::optional<FieldLine> match_field_line(std::string_view trimmed);

// A block timestamp line `^_(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2}):(\d{2}))?`:
// seconds since the epoch, or nullopt when the line is none or names an impossible time.
std::optional<double> match_timestamp(std::string_view trimmed);

}  // namespace zephol::zmdscan
