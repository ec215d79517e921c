// The bridge methods' space parameter: resolution and opening from their params (the
// rest of a space's documents is in service/space_documents.h, included here).
#pragma once

#include <string>

#include "core/memory_repository.h"
#include "service/space_documents.h"
#include "util/json.h"

namespace zephol {

// The `space_id` parameter when present and non-empty, else the active space; fails with
// "No active space. Run 'zephol init' first." when both are empty.
std::string resolve_space_id(const ojson& params);
// Resolves and opens (fails with the open message when the space does not exist).
MemoryRepository open_space(const ojson& params);

}  // namespace zephol
