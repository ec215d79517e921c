// The desktop's live retrievers: one per space, backed by the space's index file and
// held in the engine's head-commit cache (service/head_cache.h), so that a new commit
// (from the desktop, an AI tool or a sync) is seen at the next request. Thread-safe:
// shared by all bridge workers; building one space's index is serialised. Also the
// semantic-model state that decides whether new indexes carry embeddings.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/memory_repository.h"
#include "retrieval/retriever.h"

namespace zephol {

// Starts loading the preferred dense model in the background unless it is loading or
// loaded already.
void ensure_semantic();

// The space's current retriever (built or reused as needed). A space that does not exist
// fails with the open message; an index that cannot be built falls back to an in-memory
// retriever.
std::shared_ptr<Retriever> live_retriever(const std::string& space_id);
// Drops the cached retriever of a space (deleted spaces).
void forget_live_retriever(const std::string& space_id);
void clear_live_retrievers();

// The commits that declared each entity, newest first, from the newest `limit` commits.
struct EntityCommit {
  std::string commit;  // 8 characters
  std::string author;
  std::string time;
  std::string subject;
};
using EntityCommitMap = std::unordered_map<std::string, std::vector<EntityCommit>>;
EntityCommitMap entity_commits(const MemoryRepository& repo, int limit = 800);

}  // namespace zephol
