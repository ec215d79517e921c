// Composition of the canonical ZMD block for one structured commit, and the check for a
// knowing-layer thought committed without a reasoning parent. Pure functions.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "util/json.h"

namespace zephol {

// One structured entity as the composer takes it, every part as text.
struct ParentLink {
  std::string role;
  std::string target;
};
struct EntityDraft {
  std::string entity;
  std::string type;
  std::vector<std::pair<std::string, std::string>> fields;  // in the order given
  std::vector<ParentLink> parents;
  std::string body;
};

// A draft from JSON-shaped values (the bridge's parameters and the tools' arguments): a
// string as it is, null as empty, anything else in its JSON form. `fields` is an object
// or null, `parents` an array or null whose items are objects with "role" and "target"
// (items that are not objects are skipped; a missing key reads as empty).
EntityDraft entity_draft(const ojson& entity, const ojson& type = nullptr,
                         const ojson& fields = nullptr, const ojson& parents = nullptr,
                         const ojson& body = nullptr);

// Builds the block: the entity reference, ">>type: ", one line per field (whitespace
// collapsed; a blank key or "type" is skipped), one line per parent with both a role and
// a target, and the body after an empty line when there is one. Throws Error("entity is
// required") when the entity is blank.
std::string compose_commit(const EntityDraft& draft);

// True when the lower-cased type is a knowing type and no parent's role (trimmed,
// lower-cased) is one of DAG_ROLES. A null type is never an orphan.
bool is_knowing_orphan(const ojson& type, const ojson& parents = nullptr);

}  // namespace zephol
