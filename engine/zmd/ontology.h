// The ontology over ZMD records: which kind an edge label is (reasoning, containment or
// plain association), the containment map of a document, and the default layer of a type.
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zmd/models.h"

namespace zephol {

// Trim, lower-case, and turn every space and underscore into a hyphen:
// "Part of", "part_of" and "PART-OF" all become "part-of".
std::string normalize_role(std::string_view label);

// "dag", "containment" or "assoc". `child_type` (the would-be part's type, taken as given)
// only matters for "targets", which is containment when it names an aspect type.
std::string_view edge_kind(std::string_view label,
                           std::optional<std::string_view> child_type = std::nullopt);

// child id → container id from the document's containment edges; the first container in
// edge order wins and self-links are ignored.
std::unordered_map<std::string, std::string> containment_map(const ZMDDocument& doc);

// "knowing" when the lower-cased type is in KNOWING_TYPES, else "subject".
std::string_view default_layer_of(std::optional<std::string_view> type);

}  // namespace zephol
