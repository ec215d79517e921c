/*
 * Classifies edge labels and entity types by comparing normalised text with constant tables. Both
 * edge_kind and containment_map send labels through normalize_role first, so spelling variants
 * meet the hyphenated table entries; containment_map then turns the matching edges into pairs of
 * entity ids.
 */
#include "zmd/ontology.h"

#include "zmd/scan.h"

namespace zephol {

std::string normalize_role(std::string_view label) {
  std::string role = zmdscan::lower(zmdscan::trim_view(label));
  for (char& c : role) {
    if (c == ' ' || c == '_') c = '-';
  }
  return role;
}

std::string_view edge_kind(std::string_view label, std::optional<std::string_view> child_type) {
  const std::string role = normalize_role(label);
  if (table_contains(DAG_ROLES, role)) return "dag";
  if (table_contains(CONTAINMENT_FORWARD_ROLES, role) ||
      table_contains(CONTAINMENT_INVERSE_ROLES, role)) {
    return "containment";
  }
  if (role == TARGETS_ROLE && table_contains(ASPECT_TYPES, child_type.value_or(""))) {
    return "containment";
  }
  return "assoc";
}

std::unordered_map<std::string, std::string> containment_map(const ZMDDocument& doc) {
  std::unordered_map<std::string, std::string> type_of;
  bool types_built = false;
  std::unordered_map<std::string, std::string> container;
  for (const ZMDEdge& edge : doc.edges) {
    const std::string role = normalize_role(edge.label);
    const bool forward = table_contains(CONTAINMENT_FORWARD_ROLES, role);
    const bool inverse = table_contains(CONTAINMENT_INVERSE_ROLES, role);
    const bool targets = role == TARGETS_ROLE;
    if (!forward && !inverse && !targets) continue;
    std::string source = entity_id(edge.source);
    std::string target = entity_id(edge.target);
    if (targets) {
      // Collecting the types takes a pass over all entities, so it waits for the first "targets"
      // edge and happens once.
      if (!types_built) {
        type_of.reserve(doc.entities.size());
        for (const auto& [name, entity] : doc.entities) type_of[entity.id()] = entity.type;
        types_built = true;
      }
      auto it = type_of.find(target);
      if (it == type_of.end() || !table_contains(ASPECT_TYPES, it->second)) continue;
    }
    // Only forward roles have the part as source; inverse roles and "targets" have it as target.
    // "Launch" part-of "Q3" and "Q3" contains "Launch" both map launch to q3.
    std::string& child = forward ? source : target;
    std::string& parent = forward ? target : source;
    if (child == parent) continue;
    // An existing entry is left alone, so a later container for the same child has no effect.
    container.try_emplace(std::move(child), std::move(parent));
  }
  return container;
}

std::string_view default_layer_of(std::optional<std::string_view> type) {
  const std::string t = zmdscan::lower(type.value_or(""));
  return table_contains(KNOWING_TYPES, t) ? LAYER_KNOWING : LAYER_SUBJECT;
}

}  // namespace zephol
