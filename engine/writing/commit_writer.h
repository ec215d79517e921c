// The desktop's three ways of writing memory: a ZMD block into the override document,
// one structured entity into the reasoning inbox (or the override document), and an
// entity merge by alias declaration. Each appends a dated block and commits it with the
// block as the commit body, holding the space's write lock from reading the document to
// the commit, so concurrent writers queue and no block is lost.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/memory_repository.h"
#include "util/json.h"
#include "writing/text_guard.h"
#include "zmd/compose.h"
#include "zmd/models.h"

namespace zephol {

inline constexpr size_t kMaxSubjectChars = 72;

// space.commit: a ZMD block appended to the override document.
struct ZmdCommit {
  std::string subject;
  ZcpHeaders headers;
  std::string body;
};
struct CommitReceipt {
  std::string sha;
  ojson warnings;         // check_conventions of the body
  ojson to_json() const;  // {sha, warnings}
};
CommitReceipt commit_zmd(const MemoryRepository& repo, const ZmdCommit& commit);

// space.commit_structured: one entity into the reasoning inbox, or into the override
// document when `to_override_document`.
struct EntityReceipt {
  std::string sha;
  std::string entity_id;
  ojson to_json() const;  // {sha, entity_id}
};
EntityReceipt commit_structured(const MemoryRepository& repo, const EntityDraft& draft,
                                bool to_override_document);

// Finds the merged graph's entity with the given id (the current retriever's index).
using EntityLookup = std::function<std::optional<ZMDEntity>(const std::string& entity_id)>;

// The default lookup: parse and merge the space's head documents in layer order.
EntityLookup head_graph_lookup(const MemoryRepository& repo);

// The checks of a merge that need no space: both names given and not the same entity.
void check_merge_names(const std::string& canonical, const std::string& duplicate);

// graph.merge_entities: commit_zmd's result plus canonical_id and merged_id.
ojson merge_entities(const MemoryRepository& repo, const std::string& canonical,
                     const std::string& duplicate, const EntityLookup& lookup);

// First `n` characters (code points) of a UTF-8 text.

}  // namespace zephol
