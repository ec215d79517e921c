#include "zmd/compose.h"

#include "util/error.h"
#include "zmd/models.h"
#include "zmd/scan.h"

namespace zephol {

namespace {

using zmdscan::lower;
using zmdscan::trim_view;

// The text of a JSON value: a string as it is, anything else in its JSON form.
std::string text_of(const ojson& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return std::string();
  return v.dump();
}

// Every run of white space (line feeds included) becomes one space; then trimmed.
std::string collapse_space(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool in_space = false;
  for (size_t i = 0, len; i < s.size(); i += len) {
    if (zmdscan::is_space_at(s, i, &len)) {
      in_space = true;
      continue;
    }
    if (in_space && !out.empty()) out.push_back(' ');
    in_space = false;
    out.append(s.substr(i, len));
  }
  return out;
}

}  // namespace

std::string compose_commit(const ojson& entity, const ojson& type, const ojson& fields,
                           const ojson& parents, const ojson& body) {
  const std::string entity_text = text_of(entity);
  const std::string_view name = trim_view(entity_text);
  if (entity.is_null() || name.empty()) throw Error("entity is required");
  std::string out = "[[" + std::string(name) + "]]";
  const std::string type_text = text_of(type);
  if (!trim_view(type_text).empty()) {
    out += "\n>>type: ";
    out += trim_view(type_text);
  }
  if (fields.is_object()) {
    for (const auto& [key, value] : fields.items()) {
      const std::string_view k = trim_view(key);
      if (k.empty() || lower(k) == "type") continue;
      out += "\n>>";
      out += k;
      out += ": ";
      out += collapse_space(text_of(value));
    }
  }
  if (parents.is_array()) {
    for (const ojson& parent : parents) {
      if (!parent.is_object()) continue;
      auto role_it = parent.find("role");
      auto target_it = parent.find("target");
      if (role_it == parent.end() || target_it == parent.end()) continue;
      const std::string role = lower(trim_view(text_of(*role_it)));
      const std::string target_text = text_of(*target_it);
      const std::string_view target = trim_view(target_text);
      if (role.empty() || target.empty()) continue;
      out += "\n>>" + role + ": [[" + std::string(target) + "]]";
    }
  }
  const std::string body_text = text_of(body);
  const std::string_view b = trim_view(body_text);
  if (!b.empty()) {
    out += "\n\n";
    out += b;
  }
  out += "\n";
  return out;
}

bool is_knowing_orphan(const ojson& type, const ojson& parents) {
  if (!type.is_string()) return false;
  if (!table_contains(KNOWING_TYPES, lower(type.get<std::string>()))) return false;
  if (parents.is_array()) {
    for (const ojson& parent : parents) {
      if (!parent.is_object()) continue;
      auto role = parent.find("role");
      if (role == parent.end()) continue;
      if (table_contains(DAG_ROLES, lower(trim_view(text_of(*role))))) return false;
    }
  }
  return true;
}

}  // namespace zephol
