/*
 * Puts a space's documents in one fixed order, so that merging them gives the same result on each
 * read. Paths and texts come from the repository, layer_rank groups them, and the path decides
 * within a group.
 */
#include "core/head_documents.h"

#include <algorithm>

#include "core/paths.h"

namespace zephol {

int layer_rank(const std::string& rel_path) {
  if (rel_path == kOverrideDocument) return 2;
  // The slash is part of the match: "_mcp/a.md" has rank 1, but "_mcp.md" has rank 0.
  if (rel_path.rfind("_reasoning/", 0) == 0 || rel_path.rfind("_mcp/", 0) == 0) return 1;
  return 0;
}

std::vector<std::pair<std::string, std::string>> ordered_head_documents(
    const MemoryRepository& repo) {
  auto docs = repo.head_documents();
  std::vector<std::pair<std::string, std::string>> out(docs.begin(), docs.end());
  // std::string compares bytes; for UTF-8 that is code point order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    int ra = layer_rank(a.first), rb = layer_rank(b.first);
    if (ra != rb) return ra < rb;
    return a.first < b.first;
  });
  return out;
}

std::vector<std::string> ordered_head_texts(const MemoryRepository& repo) {
  std::vector<std::string> texts;
  for (auto& [path, text] : ordered_head_documents(repo)) texts.push_back(std::move(text));
  return texts;
}

}  // namespace zephol
