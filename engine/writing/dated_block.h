// Dated blocks: every desktop write appends one to a document of the space.
//
//   <existing text, trailing white space removed>
//   <empty line>
//   ## <title>
//   _YYYY-MM-DD HH:MM:SS UTC_
//   <empty line>
//   <zmd, trailing white space removed>
#pragma once

#include <string>
#include <string_view>

namespace zephol {

inline constexpr const char* kRegistryEditsSeed =
    "# Registry Edits\n\n_All edits made via the Registry UI accumulate here._\n"
    "_Each block is one user action: property change, relation, merge, delete, schema, etc._\n";
inline constexpr const char* kRegistryEditsStructuredSeed =
    "# Registry Edits\n\n_All edits made via the Registry UI accumulate here._\n";
inline constexpr const char* kReasoningInboxSeed =
    "# Reasoning Inbox\n\n_Thoughts opened from the Reasoning view._\n";
inline constexpr const char* kReasoningInboxPath = "_reasoning/inbox.md";

// `utc_stamp` is "YYYY-MM-DD HH:MM:SS"; empty means now.
std::string append_dated_block(std::string_view existing, std::string_view title,
                               std::string_view zmd, std::string utc_stamp = "");

}  // namespace zephol
