// parse_zmd: the one reader of the ZMD text format. It turns one document text (or one
// commit body) into a ZMDDocument. It accepts any bytes: there is no syntax error, text
// the grammar does not recognise is prose, and invalid UTF-8 is read as U+FFFD. The parser
// keeps no state between calls and may run on several threads at once.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "zmd/models.h"

namespace zephol {

// Parses one ZMD text. Never throws except std::bad_alloc. `raw` keeps the input unchanged.
ZMDDocument parse_zmd(std::string_view text);

// Field names (trimmed, lower-cased) that declare reasoning parents of their owner, with
// the role written on each edge.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 10> DAG_EDGE_FIELDS = {{
    {"derived-from", "derived-from"},
    {"derived_from", "derived-from"},
    {"derivedfrom", "derived-from"},
    {"supports", "supports"},
    {"raises", "raises"},
    {"raised-by", "raises"},
    {"raised_by", "raises"},
    {"closes", "closes"},
    {"supersedes", "supersedes"},
    {"contradicts", "contradicts"},
}};

// Field names that declare containment, with the (underscore) role written on each edge.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 26>
    CONTAINMENT_EDGE_FIELDS = {{
        {"part-of", "part_of"},
        {"part_of", "part_of"},
        {"belongs-to", "belongs_to"},
        {"belongs_to", "belongs_to"},
        {"subordinate-to", "subordinate_to"},
        {"subordinate_to", "subordinate_to"},
        {"aspect-of", "aspect_of"},
        {"aspect_of", "aspect_of"},
        {"goal-of", "goal_of"},
        {"goal_of", "goal_of"},
        {"milestone-of", "milestone_of"},
        {"milestone_of", "milestone_of"},
        {"deliverable-of", "deliverable_of"},
        {"deliverable_of", "deliverable_of"},
        {"scope-of", "scope_of"},
        {"scope_of", "scope_of"},
        {"has-goal", "has_goal"},
        {"has_goal", "has_goal"},
        {"has-milestone", "has_milestone"},
        {"has_milestone", "has_milestone"},
        {"has-deliverable", "has_deliverable"},
        {"has_deliverable", "has_deliverable"},
        {"has-part", "has_part"},
        {"has_part", "has_part"},
        {"contains", "contains"},
        {"targets", "targets"},
    }};

// EDGE_FIELDS is the union of the two tables: the role for a field name (already trimmed
// and lower-cased), or nullopt when the name declares no edge.
std::optional<std::string_view> edge_field_role(std::string_view lowered_field_name);
bool is_dag_edge_field(std::string_view lowered_field_name);
bool is_containment_edge_field(std::string_view lowered_field_name);

}  // namespace zephol
