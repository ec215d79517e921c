#include "zmd/parser.h"

namespace zephol {

ZMDDocument parse_zmd(std::string_view text) {
  ZMDDocument doc;
  doc.raw = std::string(text);
  return doc;
}

std::optional<std::string_view> edge_field_role(std::string_view name) {
  for (const auto& [field, role] : DAG_EDGE_FIELDS) {
    if (field == name) return role;
  }
  for (const auto& [field, role] : CONTAINMENT_EDGE_FIELDS) {
    if (field == name) return role;
  }
  return std::nullopt;
}

bool is_dag_edge_field(std::string_view name) {
  for (const auto& entry : DAG_EDGE_FIELDS) {
    if (entry.first == name) return true;
  }
  return false;
}

bool is_containment_edge_field(std::string_view name) {
  for (const auto& entry : CONTAINMENT_EDGE_FIELDS) {
    if (entry.first == name) return true;
  }
  return false;
}

}  // namespace zephol
