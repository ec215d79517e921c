/*
 * Turns one document into hash tables keyed by normalized entity id, then answers queries by
 * reading them. Both constructors store the document first and then run build(), which records the
 * entities and sorts each edge into the reasoning tables or the neighbour table by its role. The
 * lookups normalize their argument with the same function that made the keys, so the two sides
 * must change together. The why walk reads only the parent table, following links upward breadth
 * first.
 */
#include "index/graph_index.h"

#include <deque>
#include <unordered_set>

#include "util/text.h"

namespace zephol {
namespace {

// The entity id rule, with the Unicode case mapping skipped for ASCII text (the common
// case on every hot path), where it is plain ASCII lower-casing.
std::string normalize_id(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    auto c = static_cast<unsigned char>(ch);
    // The whole input goes to entity_id, not the partly converted copy, so mixed text follows one
    // rule from its first character.
    if (c >= 0x80) return entity_id(s);
    if (c >= 'A' && c <= 'Z') {
      ch = static_cast<char>(c - 'A' + 'a');
    } else if (c == ' ') {
      ch = '_';
    }
  }
  return out;
}

// Lower-casing with the Unicode case mapping only for text that needs it.
std::string lower_fast(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return lower_unicode(s);
  }
  return lower_ascii(s);
}

// Order matters in this mix, so (a, b, role) and (b, a, role) normally hash apart. Equal triples
// hash equally, while different ones may still collide, which is why callers compare the stored
// links before dropping an edge.
uint64_t triple_hash(const std::string& a, const std::string& b, const std::string& c) {
  std::hash<std::string> h;
  uint64_t x = h(a);
  x ^= h(b) + 0x9e3779b97f4a7c15ULL + (x << 6) + (x >> 2);
  x ^= h(c) + 0x9e3779b97f4a7c15ULL + (x << 6) + (x >> 2);
  return x;
}

template <class V>
const V& lookup(const std::unordered_map<std::string, V>& map, std::string_view id_or_name) {
  // A static object, one per link type, lets a miss return a reference that outlives the call.
  static const V kEmpty{};
  auto it = map.find(normalize_id(id_or_name));
  return it == map.end() ? kEmpty : it->second;
}

}  // namespace

GraphIndex::GraphIndex(ZMDDocument doc)
    : doc_(std::make_shared<const ZMDDocument>(std::move(doc))) {
  build();
}

GraphIndex::GraphIndex(std::shared_ptr<const ZMDDocument> doc) : doc_(std::move(doc)) {
  // A null document becomes an empty one, so build() and document() can dereference doc_ without a
  // check.
  if (!doc_) doc_ = std::make_shared<const ZMDDocument>();
  build();
}

bool GraphIndex::is_dag_role(std::string_view role) { return table_contains(DAG_ROLES, role); }

void GraphIndex::build() {
  ids_.reserve(doc_->entities.size());
  by_id_.reserve(doc_->entities.size());
  for (const auto& [name, entity] : doc_->entities) {
    std::string id = normalize_id(entity.name);
    // The stored pointer reaches into doc_, which this index keeps alive through its shared
    // pointer.
    auto [it, inserted] = by_id_.try_emplace(id, &entity);
    if (inserted) {
      ids_.push_back(std::move(id));
    } else {
      it->second = &entity;  // the later entity with the same id wins, keeping the position
    }
  }

  const size_t edges = doc_->edges.size();
  // Hashes of the triples indexed so far; a hash already seen is confirmed against the
  // stored list, so a collision never drops an edge.
  std::unordered_set<uint64_t> seen_dag;
  std::unordered_set<uint64_t> seen_subject;
  seen_dag.reserve(edges);
  seen_subject.reserve(edges);
  parents_.reserve(ids_.size());
  children_.reserve(ids_.size());
  neighbors_.reserve(ids_.size());
  auto add_dag = [&](const std::string& child, const std::string& parent, const std::string& role) {
    if (child == parent) return;
    std::vector<RoleLink>& list = parents_[child];
    // Parent and child links are written in pairs, so checking the parent list is enough to keep
    // both free of repeats.
    if (!seen_dag.insert(triple_hash(child, parent, role)).second) {
      for (const RoleLink& l : list) {
        if (l.other == parent && l.role == role) return;
      }
    }
    list.push_back({role, parent});
    children_[parent].push_back({role, child});
  };

  for (const ZMDEdge& edge : doc_->edges) {
    std::string s = normalize_id(edge.source);
    std::string t = normalize_id(edge.target);
    std::string role = lower_fast(trim(edge.label));
    if (is_dag_role(role)) {
      // For these two roles the edge's source is the parent: "A supports B" makes a the parent of
      // b.
      if (role == "supports" || role == "raises") {
        add_dag(t, s, role);
      } else if (role == "contradicts") {
        add_dag(s, t, role);
        add_dag(t, s, role);
      } else {  // closes, supersedes, derived-from
        add_dag(s, t, role);
      }
      continue;
    }
    if (s == t) continue;
    std::vector<NeighborLink>& out = neighbors_[s];
    // Only the source's "out" links are searched, since the "in" twin is added in the same step.
    // An edge running the other way is a different triple and gets its own pair.
    if (!seen_subject.insert(triple_hash(s, t, role)).second) {
      bool known = false;
      for (const NeighborLink& l : out) {
        if (l.other == t && l.label == role && l.direction == "out") known = true;
      }
      if (known) continue;
    }
    out.push_back({role, t, "out"});
    neighbors_[t].push_back({role, s, "in"});
  }
}

const ZMDEntity* GraphIndex::get(std::string_view id_or_name) const {
  auto it = by_id_.find(normalize_id(id_or_name));
  return it == by_id_.end() ? nullptr : it->second;
}

const std::vector<NeighborLink>& GraphIndex::neighbors(std::string_view id_or_name) const {
  return lookup(neighbors_, id_or_name);
}

const std::vector<RoleLink>& GraphIndex::parents(std::string_view id_or_name) const {
  return lookup(parents_, id_or_name);
}

const std::vector<RoleLink>& GraphIndex::children(std::string_view id_or_name) const {
  return lookup(children_, id_or_name);
}

std::vector<WhyHop> GraphIndex::why(std::string_view id_or_name, int max_depth) const {
  std::vector<WhyHop> hops;
  std::string start = normalize_id(id_or_name);
  std::unordered_set<std::string> visited{start};
  std::deque<std::pair<std::string, int>> queue{{start, 0}};
  while (!queue.empty()) {
    auto [node, depth] = std::move(queue.front());
    queue.pop_front();
    if (depth >= max_depth) continue;
    auto it = parents_.find(node);
    if (it == parents_.end()) continue;
    for (const RoleLink& link : it->second) {
      // The hop is recorded before the visited check, so a parent reached by two paths appears in
      // two hops yet is expanded once.
      hops.push_back({depth, link.role, link.other, node});
      if (visited.insert(link.other).second) queue.emplace_back(link.other, depth + 1);
    }
  }
  return hops;
}

}  // namespace zephol
