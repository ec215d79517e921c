// GraphIndex: the immutable in-memory view of one merged graph that all retrieval runs on.
//
// Built once from a merged ZMDDocument (or one rebuilt from a pack), it answers entity
// lookups by id in constant time and returns neighbour, parent and child lists stored ready
// to use. Edges are split by role:
//   - reasoning edges (the six DAG_ROLES, label trimmed and lower-cased only) become parent
//     and child links, with the parent side fixed by the role;
//   - every other edge is a subject-layer neighbour link with a direction tag.
// Every lookup first applies the entity id rule, so a display name works as well as an id.
//
// Ownership: the index owns the document it was built from (shared, immutable) and points
// into its entity records. Returned references stay valid for the index's lifetime.
// Thread-safety: immutable after construction; any number of threads may read at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zmd/models.h"

namespace zephol {

// One subject-layer link seen from one end: `direction` is "out" on the edge's source side
// and "in" on its target side.
struct NeighborLink {
  std::string label;
  std::string other;
  std::string direction;
  bool operator==(const NeighborLink&) const = default;
};

// One reasoning link seen from one end: `other` is the parent (in parents()) or the child
// (in children()).
struct RoleLink {
  std::string role;
  std::string other;
  bool operator==(const RoleLink&) const = default;
};

// One hop of an upstream why-walk: at `depth` (0 for the start's own parents), `parent_id`
// is a parent of `from_id` under `role`.
struct WhyHop {
  int depth = 0;
  std::string role;
  std::string parent_id;
  std::string from_id;
  bool operator==(const WhyHop&) const = default;
};

class GraphIndex {
 public:
  // Builds the index in one pass over the document's entities and edges.
  explicit GraphIndex(ZMDDocument doc);
  explicit GraphIndex(std::shared_ptr<const ZMDDocument> doc);

  GraphIndex(const GraphIndex&) = delete;
  GraphIndex& operator=(const GraphIndex&) = delete;

  // The document the index was built from.
  const ZMDDocument& document() const { return *doc_; }

  // The entity with this id (or display name), or nullptr. When two entities share an id,
  // the later one in document order wins.
  const ZMDEntity* get(std::string_view id_or_name) const;
  bool contains(std::string_view id_or_name) const { return get(id_or_name) != nullptr; }

  // All entity ids in insertion order (position of each id's first appearance).
  const std::vector<std::string>& entity_ids() const { return ids_; }
  size_t size() const { return ids_.size(); }

  // Subject layer, one hop; empty when the id has no such links.
  const std::vector<NeighborLink>& neighbors(std::string_view id_or_name) const;
  // What led to this entity: (role, parent id), in edge order.
  const std::vector<RoleLink>& parents(std::string_view id_or_name) const;
  // What this entity led to: (role, child id), in edge order.
  const std::vector<RoleLink>& children(std::string_view id_or_name) const;

  // The upstream reasoning chain as a flat list of hops, breadth first, each parent
  // expanded once (cycles are cut); nothing at or beyond `max_depth` is expanded.
  std::vector<WhyHop> why(std::string_view id_or_name, int max_depth = 6) const;

  // True for one of the six reasoning roles (exact text).
  static bool is_dag_role(std::string_view role);

 private:
  void build();

  std::shared_ptr<const ZMDDocument> doc_;
  std::vector<std::string> ids_;
  std::unordered_map<std::string, const ZMDEntity*> by_id_;
  std::unordered_map<std::string, std::vector<NeighborLink>> neighbors_;
  std::unordered_map<std::string, std::vector<RoleLink>> parents_;
  std::unordered_map<std::string, std::vector<RoleLink>> children_;
};

}  // namespace zephol
