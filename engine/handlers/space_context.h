// Shared routines of the bridge methods: space resolution, opening, the head commit id
// and the layer ordering of head documents.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/memory_repository.h"
#include "util/json.h"

namespace zephol {

// The `space_id` parameter when present and non-empty, else the active space; fails with
// "No active space. Run 'zephol init' first." when both are empty.
std::string resolve_space_id(const ojson& params);
// Resolves and opens (fails with the open message when the space does not exist).
MemoryRepository open_space(const ojson& params);
// Full head commit id of a space; "" when no commit or the space cannot be opened.
std::string head_commit_id(const std::string& space_id);
// Layer rank of a document path: 0 seed, 1 "_reasoning/" or "_mcp/", 2 "_registry/edits.md".
int layer_rank(const std::string& rel_path);
// Head documents ordered by (layer rank, path).
std::vector<std::pair<std::string, std::string>> ordered_head_documents(const MemoryRepository& repo);
// Just the texts, in that order.
std::vector<std::string> ordered_head_texts(const MemoryRepository& repo);

}  // namespace zephol
