/*
 * Looks sigils and types up by walking small constant tables, with "entity" or nullopt for a miss,
 * and builds entity ids by lower-casing first and replacing spaces after.
 */
#include "zmd/models.h"

#include "util/text.h"

namespace zephol {

std::string_view sigil_type(std::string_view sigil) {
  for (const auto& [s, type] : SIGIL_TYPE) {
    if (s == sigil) return type;
  }
  return "entity";
}

std::optional<std::string_view> sigil_for_type(std::string_view type) {
  for (const auto& [t, sigil] : SIGIL_FOR_TYPE) {
    if (t == type) return sigil;
  }
  return std::nullopt;
}

std::string entity_id(std::string_view name) {
  std::string id = lower_unicode(name);
  for (char& c : id) {
    if (c == ' ') c = '_';
  }
  return id;
}

}  // namespace zephol
