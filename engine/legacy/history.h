// How a space's memory came to be, read from its commit log: every commit body is the ZMD
// of one change, so parsing the bodies (zmd/parser.h) tells which commits wrote which
// entity and which field values. These are pure functions over a log already read
// (MemoryRepository::log, newest first); they keep nothing between calls.
//
// Reading is bounded: the callers pass at most kHistoryCommits commits, blank bodies are
// never parsed, and the single-entity readers parse only bodies whose text can name the
// entity (a cheap case-folded substring test first).
#pragma once

#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/memory_repository.h"
#include "util/json.h"
#include "zmd/ordered_map.h"

namespace zephol::legacy {

// The history readers look at the newest 800 commits at most.
inline constexpr int kHistoryCommits = 800;

// One commit that wrote an entity.
struct EntityCommit {
  std::string commit;  // first 8 characters of the commit id
  std::string author;  // author name, "unknown" when empty
  std::string time;
  std::string subject;
  ojson to_json() const;  // commit, author, time, subject
};

// Entity id → the commits whose body names it, newest first (the last is the oldest).
using EntityCommitIndex = std::unordered_map<std::string, std::vector<EntityCommit>>;

// One pass over the log: every non-blank body is parsed once. With `only`, just those ids
// are indexed and bodies that cannot name any of them are not parsed.
EntityCommitIndex build_entity_commit_index(
    std::span<const CommitRecord> log, const std::unordered_set<std::string>* only = nullptr);

// The commits naming one entity (by id), newest first. Parses only candidate bodies.
std::vector<EntityCommit> entity_commits(std::span<const CommitRecord> log,
                                         const std::string& entity_id);

// One recorded value of a field.
struct FieldChange {
  std::string commit, author, time, value;
  ojson to_json() const;  // commit, author, time, value
};

// Field name → its trail of values, newest first; a run of equal values written by
// consecutive commits keeps only its newest commit. Fields in order of first appearance.
OrderedMap<std::vector<FieldChange>> field_history(std::span<const CommitRecord> log,
                                                   const std::string& entity_id);
// {"entity": id, "fields": {name: {"latest": …, "history": […]}}}
ojson field_history_json(const std::string& entity_id,
                         const OrderedMap<std::vector<FieldChange>>& trails);

// The worldline: the knowing-layer moves of a reasoning graph ({"nodes", "edges", "meta"}
// with nodes carrying "id", "layer" and "type") placed on a time line by the commit that
// first wrote each, with the reasoning edges between moves. Concepts and subject-layer
// grounding roots are left out, and so are edges touching them.
ojson worldline(const ojson& reasoning_graph, const EntityCommitIndex& index);
// The ids of the graph's moves (knowing layer, not concepts): all the worldline needs of
// the entity-commit index.
std::unordered_set<std::string> worldline_moves(const ojson& reasoning_graph);

// True when `body` may name the entity `entity_id` (never false for a body that does).
bool body_may_name(std::string_view body, std::string_view entity_id);
// The same test for a batch of ids: the body is folded once.
bool body_may_name_any(std::string_view body, const std::unordered_set<std::string>& ids);

}  // namespace zephol::legacy
