#include "index/graph_index.h"

#include <deque>
#include <unordered_set>

#include "util/text.h"

namespace zephol {
namespace {

// The entity id rule, skipping the Unicode case mapping for text that is already an id
// made of ASCII (the common case on every hot path).
std::string normalize_id(std::string_view s) {
  bool plain = true;
  for (unsigned char c : s) {
    if (c >= 0x80 || c == ' ' || (c >= 'A' && c <= 'Z')) {
      plain = false;
      break;
    }
  }
  if (plain) return std::string(s);
  return entity_id(s);
}

std::string triple_key(const std::string& a, const std::string& b, const std::string& c) {
  std::string k;
  k.reserve(a.size() + b.size() + c.size() + 2);
  k.append(a).push_back('\x1f');
  k.append(b).push_back('\x1f');
  k.append(c);
  return k;
}

template <class V>
const V& lookup(const std::unordered_map<std::string, V>& map, std::string_view id_or_name) {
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
  if (!doc_) doc_ = std::make_shared<const ZMDDocument>();
  build();
}

bool GraphIndex::is_dag_role(std::string_view role) { return table_contains(DAG_ROLES, role); }

void GraphIndex::build() {
  ids_.reserve(doc_->entities.size());
  by_id_.reserve(doc_->entities.size());
  for (const auto& [name, entity] : doc_->entities) {
    std::string id = entity.id();
    auto [it, inserted] = by_id_.try_emplace(id, &entity);
    if (inserted) {
      ids_.push_back(std::move(id));
    } else {
      it->second = &entity;  // the later entity with the same id wins, keeping the position
    }
  }

  std::unordered_set<std::string> seen_dag;
  std::unordered_set<std::string> seen_subject;
  auto add_dag = [&](const std::string& child, const std::string& parent, const std::string& role) {
    if (child == parent) return;
    if (!seen_dag.insert(triple_key(child, parent, role)).second) return;
    parents_[child].push_back({role, parent});
    children_[parent].push_back({role, child});
  };

  for (const ZMDEdge& edge : doc_->edges) {
    std::string s = entity_id(edge.source);
    std::string t = entity_id(edge.target);
    std::string role = lower_unicode(trim(edge.label));
    if (is_dag_role(role)) {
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
    if (!seen_subject.insert(triple_key(s, t, role)).second) continue;
    neighbors_[s].push_back({role, t, "out"});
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
      hops.push_back({depth, link.role, link.other, node});
      if (visited.insert(link.other).second) queue.emplace_back(link.other, depth + 1);
    }
  }
  return hops;
}

}  // namespace zephol
