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
#include "zmd/models.h"

namespace zephol {

inline constexpr size_t kMaxSubjectChars = 72;
inline constexpr size_t kMaxBodyBytes = 65536;

// space.commit: {sha, warnings}. `headers` must be an object (null or an empty array
// means none).
ojson commit_zmd(const MemoryRepository& repo, const std::string& subject, const ojson& headers,
                 const std::string& body);

// space.commit_structured: {sha, entity_id}.
ojson commit_structured(const MemoryRepository& repo, const ojson& entity, const ojson& type,
                        const ojson& fields, const ojson& parents, const ojson& body,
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
std::string first_chars(const std::string& text, size_t n);

}  // namespace zephol
