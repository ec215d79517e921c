// A space's head documents as every reader takes them: the space a request names (or the
// active one), its head commit id, the documents in layer order (core/head_documents.h),
// and the hooks run when a space is deleted.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/head_documents.h"
#include "core/memory_repository.h"

namespace zephol {

// `requested` when non-empty, else the active space; fails with "No active space. Run
// 'zephol init' first." when both are empty.
std::string resolve_space(const std::string& requested);
// Full head commit id of a space; "" when no commit or the space cannot be opened.
std::string head_commit_id(const std::string& space_id);
// Hooks run after a space was moved to the trash (space.delete), with the deleted space
// id: modules that cache per-space state (the retriever cache) register one at start-up
// to forget that state. Registration and notification are thread-safe; a hook that
// throws is logged and the others still run.
using SpaceDeletedHook = std::function<void(const std::string& space_id)>;
void on_space_deleted(SpaceDeletedHook hook);
void notify_space_deleted(const std::string& space_id);

}  // namespace zephol
