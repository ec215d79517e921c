// Composition of the canonical ZMD block for one structured commit, and the check for a
// knowing-layer thought committed without a reasoning parent. Pure functions.
#pragma once

#include <string>

#include "util/json.h"

namespace zephol {

// Builds the block: the entity reference, ">>type: ", one line per field (whitespace
// collapsed), one line per parent ({"role", "target"}) and an optional body after an
// empty line. `type` and `body` are text or null, `fields` an object or null, `parents` an
// array or null. Throws Error("entity is required") when `entity` is null or blank.
std::string compose_commit(const ojson& entity, const ojson& type = nullptr,
                           const ojson& fields = nullptr, const ojson& parents = nullptr,
                           const ojson& body = nullptr);

// True when the lower-cased type is a knowing type and no parent's role (trimmed,
// lower-cased) is one of DAG_ROLES. A null type is never an orphan.
bool is_knowing_orphan(const ojson& type, const ojson& parents = nullptr);

}  // namespace zephol
