// A space's head documents in layer order, the order every reader merges them in: seed
// documents first, then the reasoning and tool layers ("_reasoning/", "_mcp/"), then the
// desktop's override document ("_registry/edits.md"), each layer by path.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/memory_repository.h"

namespace zephol {

// Layer rank of a document path: 0 seed, 1 "_reasoning/" or "_mcp/", 2 "_registry/edits.md".
int layer_rank(const std::string& rel_path);
// Head documents (path, text) ordered by (layer rank, path).
std::vector<std::pair<std::string, std::string>> ordered_head_documents(
    const MemoryRepository& repo);
// Just the texts, in that order.
std::vector<std::string> ordered_head_texts(const MemoryRepository& repo);

}  // namespace zephol
