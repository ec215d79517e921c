/*
 * Turns loosely typed JSON arguments into an EntityDraft and writes a draft out as a ZMD block.
 * entity_draft converts values and skips malformed parts, while trimming, dropping blank entries
 * and refusing a missing name are left to compose_commit. is_knowing_orphan works on the raw JSON
 * and does not need a draft.
 */
#include "zmd/compose.h"

#include "util/error.h"
#include "zmd/models.h"
#include "zmd/scan.h"

namespace zephol {

namespace {

using zmdscan::lower;
using zmdscan::trim_view;

// Every run of white space (line feeds included) becomes one space; then trimmed.
std::string collapse_space(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool in_space = false;
  for (size_t i = 0, len; i < s.size(); i += len) {
    // The call sets len for white space and for other characters alike, and the loop advances by
    // it, so a character of several bytes is copied whole.
    if (zmdscan::is_space_at(s, i, &len)) {
      in_space = true;
      continue;
    }
    // The space is written when the next visible character arrives, so leading and trailing runs
    // leave nothing: "  open  now " becomes "open now".
    if (in_space && !out.empty()) out.push_back(' ');
    in_space = false;
    out.append(s.substr(i, len));
  }
  return out;
}

}  // namespace

EntityDraft entity_draft(const ojson& entity, const ojson& type, const ojson& fields,
                         const ojson& parents, const ojson& body) {
  EntityDraft draft{json_text(entity), json_text(type), {}, {}, json_text(body)};
  // Fields that are not an object, or parents that are not an array, count as absent and raise no
  // error.
  if (fields.is_object()) {
    for (const auto& [key, value] : fields.items())
      draft.fields.emplace_back(key, json_text(value));
  }
  if (parents.is_array()) {
    for (const ojson& parent : parents) {
      if (!parent.is_object()) continue;
      draft.parents.push_back(ParentLink{json_text(parent.value("role", ojson())),
                                         json_text(parent.value("target", ojson()))});
    }
  }
  return draft;
}

std::string compose_commit(const EntityDraft& draft) {
  const std::string_view name = trim_view(draft.entity);
  if (name.empty()) throw Error("entity is required");
  std::string out = "[[" + std::string(name) + "]]";
  if (!trim_view(draft.type).empty()) {
    out += "\n>>type: ";
    out += trim_view(draft.type);
  }
  for (const auto& [key, value] : draft.fields) {
    const std::string_view k = trim_view(key);
    // A "type" field is skipped because the draft's own type has already had its line; writing
    // both could state two types.
    if (k.empty() || lower(k) == "type") continue;
    out += "\n>>";
    out += k;
    out += ": ";
    // Collapsing keeps a value with line feeds on its field's single line.
    out += collapse_space(value);
  }
  for (const ParentLink& parent : draft.parents) {
    const std::string role = lower(trim_view(parent.role));
    const std::string_view target = trim_view(parent.target);
    if (role.empty() || target.empty()) continue;
    out += "\n>>" + role + ": [[" + std::string(target) + "]]";
  }
  const std::string_view b = trim_view(draft.body);
  if (!b.empty()) {
    out += "\n\n";
    out += b;
  }
  out += "\n";
  return out;
}

// A parent counts by its role alone; its target is not looked at. A type that is not a string
// gives false, since its layer cannot be told.
bool is_knowing_orphan(const ojson& type, const ojson& parents) {
  if (!type.is_string()) return false;
  if (!table_contains(KNOWING_TYPES, lower(type.get<std::string>()))) return false;
  if (parents.is_array()) {
    for (const ojson& parent : parents) {
      if (!parent.is_object()) continue;
      auto role = parent.find("role");
      if (role == parent.end()) continue;
      if (table_contains(DAG_ROLES, lower(trim_view(json_text(*role))))) return false;
    }
  }
  return true;
}

}  // namespace zephol
