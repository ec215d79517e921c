#include "zmd/graph.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "util/text.h"
#include "util/time.h"
#include "zmd/ontology.h"
#include "zmd/scan.h"

namespace zephol {

namespace {

using zmdscan::lower;

std::string underscored(std::string s) {
  for (char& c : s) {
    if (c == ' ') c = '_';
  }
  return s;
}

// Exact comparison that keeps the order of `into`: spellings that differ only in case are both
// kept.
void append_missing_aliases(ZMDEntity& into, const ZMDEntity& from) {
  for (const std::string& a : from.aliases) {
    if (std::find(into.aliases.begin(), into.aliases.end(), a) == into.aliases.end())
      into.aliases.push_back(a);
  }
}

// Folds E into C: references add up, each field goes to the newer write (ties to E, the
// later one), tiers follow, a specific type and a sigil fill gaps, aliases are added.
void fold_entity(ZMDEntity& c, ZMDEntity& e) {
  c.references += e.references;
  for (auto& [key, value] : e.fields) {
    // A field without a timestamp counts as 0.0, so it replaces another undated value but never
    // one with a positive timestamp.
    const double ets = e.field_ts.get_or(key, 0.0);
    if (!c.fields.contains(key) || ets >= c.field_ts.get_or(key, 0.0)) {
      c.fields.insert_or_assign(key, value);
      c.field_ts.insert_or_assign(key, ets);
      // A winning value that has no tier leaves the tier already recorded in C in place.
      if (const std::string* tier = e.field_visibility.find(key)) {
        c.field_visibility.insert_or_assign(key, *tier);
      }
    }
  }
  // Covers tiers whose field lost above or does not exist in E; try_emplace never overrides a tier
  // that C holds.
  for (const auto& [key, tier] : e.field_visibility) c.field_visibility.try_emplace(key, tier);
  // The first specific type stays: "decision" followed by "idea" remains "decision", while
  // "entity" gives way.
  if (!e.type.empty() && e.type != "entity" && c.type == "entity") c.type = e.type;
  if (!e.sigil.empty() && c.sigil.empty()) c.sigil = e.sigil;
  append_missing_aliases(c, e);
}

// Looks the name up in lower case and, if asked, once more with underscores for spaces: "Robert
// Smith" tries "robert smith", then "robert_smith". Null means no alias. The result points into
// the alias map, so it holds only while that map is unchanged.
const std::string* alias_target(const ZMDDocument& doc, const std::string& name, bool underscore) {
  std::string key = lower(name);
  const std::string* target = doc.alias_map.find(key);
  if (!target && underscore) target = doc.alias_map.find(underscored(std::move(key)));
  return target;
}

// Follows one alias step per end. Call it after folded entities are erased: an end moves only to a
// name that still exists, otherwise it keeps its spelling.
void repoint_edges(ZMDDocument& doc) {
  for (ZMDEdge& edge : doc.edges) {
    for (std::string* end : {&edge.source, &edge.target}) {
      const std::string* target = alias_target(doc, *end, false);
      if (target && doc.entities.contains(*target)) *end = *target;
    }
  }
}

// Builds a JSON object by appending members: nlohmann's ordered object searches its keys
// linearly, so member-by-member insertion would be quadratic on large graphs. A repeated
// key replaces the earlier value in place, as an object assignment would. Keys are viewed,
// not copied, until take(): they must outlive the builder.
class ObjectBuilder {
 public:
  // `unique`: the caller knows no other member has this key.
  void set(std::string_view key, ojson value, bool unique = false) {
    // A unique member is not entered in index_, so a later set() with the same key would append a
    // second member instead of replacing this one.
    if (unique) {
      members_.emplace_back(key, std::move(value));
      return;
    }
    // The position is recorded before the append and is therefore the slot the new member is about
    // to take.
    auto [it, inserted] = index_.try_emplace(key, members_.size());
    if (inserted) {
      members_.emplace_back(key, std::move(value));
    } else {
      members_[it->second].second = std::move(value);
    }
  }
  // Copies the keys and moves the values out, so a builder is good for one take().
  ojson take() {
    ojson out = ojson::object();
    auto& object = out.get_ref<ojson::object_t&>();
    object.reserve(members_.size());
    for (auto& [key, value] : members_) object.emplace_back(std::string(key), std::move(value));
    return out;
  }

 private:
  std::vector<std::pair<std::string_view, ojson>> members_;
  // Positions in members_ of the keys that were set without `unique`.
  std::unordered_map<std::string_view, size_t> index_;
};

// Makes `out` an empty object with room for `n` members and returns its member list, to
// which members with distinct keys are appended directly.
ojson::object_t& start_object(ojson& out, size_t n) {
  // The returned reference points into `out`, which must not be reassigned while members are being
  // appended.
  out = ojson::object();
  auto& object = out.get_ref<ojson::object_t&>();
  object.reserve(n);
  return object;
}

}  // namespace

bool is_tombstoned(const ZMDEntity& entity) {
  const std::string* deleted = entity.fields.find("deleted");
  return deleted && is_truthy(*deleted);
}

ZMDDocument merge_documents(std::vector<ZMDDocument> docs) {
  ZMDDocument merged;
  // Counted before anything is moved out of the documents; the entity total is an upper bound, as
  // equal names fold together.
  size_t total = 0, total_edges = 0, total_thinks = 0;
  for (const ZMDDocument& d : docs) {
    total += d.entities.size();
    total_edges += d.edges.size();
    total_thinks += d.thinks.size();
  }
  merged.entities.reserve(total);
  merged.edges.reserve(total_edges);
  merged.thinks.reserve(total_thinks);
  for (ZMDDocument& doc : docs) {
    for (auto& [name, entity] : doc.entities) {
      // Names must match exactly here, so "Bob" and "bob" remain two entities.
      if (ZMDEntity* existing = merged.entities.find(name)) {
        fold_entity(*existing, entity);
      } else {
        // Absent, as the look-up just showed: appended without a second search. The input
        // is consumed, so its key moves too.
        merged.entities.append_new(std::move(name)) = std::move(entity);
      }
    }
    // Document order is kept because later rules rest on it: the first of equal edges stays, and
    // the later of equally dated thinks wins.
    std::move(doc.edges.begin(), doc.edges.end(), std::back_inserter(merged.edges));
    std::move(doc.thinks.begin(), doc.thinks.end(), std::back_inserter(merged.thinks));
    // A later document replaces a field's whole list rather than adding to it: family [Lee] then
    // [Park] gives [Park], while a field it does not mention stays.
    for (auto& [name, groups] : doc.semantic_groups) {
      auto& into = merged.semantic_groups[name];
      for (auto& [field, names] : groups) into.insert_or_assign(field, std::move(names));
    }
    // When two documents map the same alias, the later target wins.
    for (auto& [key, target] : doc.alias_map) merged.alias_map.insert_or_assign(key, target);
    doc = ZMDDocument();
  }

  if (!merged.alias_map.empty()) {
    // An alias declared in one document folds an entity written in another.
    std::vector<bool> removed(merged.entities.size(), false);
    bool any = false;
    for (size_t i = 0; i < merged.entities.size(); ++i) {
      const std::string& name = merged.entities.entry(i).first;
      const std::string* target = alias_target(merged, name, true);
      if (!target || *target == name) continue;
      const size_t c = merged.entities.index_of(*target);
      // An entity whose target was already folded away stays, since its data would go into a
      // record about to be erased. With A and B as aliases of each other, A folds into B, then B
      // finds A removed and survives.
      if (c == OrderedMap<ZMDEntity>::npos || removed[c]) continue;
      fold_entity(merged.entities.entry(c).second, merged.entities.entry(i).second);
      removed[i] = true;
      any = true;
    }
    if (any) {
      size_t index = 0;
      // The counter matches entries to flags only if the predicate runs once per entry, in order.
      merged.entities.erase_if([&](const auto&) { return removed[index++]; });
    }
    repoint_edges(merged);
    // Moves are collected first because erasing and inserting would disturb the loop over
    // semantic_groups.
    std::vector<std::pair<std::string, std::string>> moves;
    for (const auto& [name, groups] : merged.semantic_groups) {
      const std::string* target = alias_target(merged, name, false);
      if (target && *target != name) moves.emplace_back(name, *target);
    }
    for (const auto& [name, target] : moves) {
      OrderedMap<std::vector<std::string>>* from = merged.semantic_groups.find(name);
      if (!from) continue;
      // The groups are taken out before the erase destroys their entry, and the target is looked
      // up only after it. On a shared field the moved list replaces the target's.
      OrderedMap<std::vector<std::string>> groups = std::move(*from);
      merged.semantic_groups.erase(name);
      auto& into = merged.semantic_groups[target];
      for (auto& [field, names] : groups) into.insert_or_assign(field, std::move(names));
    }
  }

  // Equal edges (same ends, label and direction) are kept once, the first in order.
  std::unordered_set<std::string> seen;
  // Runs after re-pointing, so edges that became equal through an alias collapse as well.
  seen.reserve(merged.edges.size());
  std::vector<ZMDEdge> unique;
  unique.reserve(merged.edges.size());
  for (ZMDEdge& edge : merged.edges) {
    std::string key;
    key.reserve(edge.source.size() + edge.label.size() + edge.target.size() + 12);
    // The zero bytes keep the parts apart: "ab" with "c" must not give the same key as "a" with
    // "bc".
    key.append(edge.source).push_back('\0');
    key.append(edge.label).push_back('\0');
    key.append(edge.target).push_back('\0');
    key.append(edge.direction);
    if (seen.insert(std::move(key)).second) unique.push_back(std::move(edge));
  }
  merged.edges = std::move(unique);
  return merged;
}

void cross_doc_resolve(ZMDDocument& doc) {
  std::vector<bool> removed(doc.entities.size(), false);
  bool any = false;
  for (size_t i = 0; i < doc.entities.size(); ++i) {
    const std::string& name = doc.entities.entry(i).first;
    // The underscore spelling that merge_documents also tries is not used here.
    const std::string* target = alias_target(doc, name, false);
    if (!target || *target == name) continue;
    const size_t c = doc.entities.index_of(*target);
    if (c == OrderedMap<ZMDEntity>::npos) continue;
    ZMDEntity& e = doc.entities.entry(i).second;
    ZMDEntity& into = doc.entities.entry(c).second;
    into.references += e.references;
    // The type travels only together with a sigil, and only into an entity that has none.
    if (!e.sigil.empty() && into.sigil.empty()) {
      into.sigil = e.sigil;
      into.type = e.type;
    }
    append_missing_aliases(into, e);
    removed[i] = true;
    any = true;
  }
  if (any) {
    size_t index = 0;
    doc.entities.erase_if([&](const auto&) { return removed[index++]; });
  }
  repoint_edges(doc);
}

ojson to_graph_data(const ZMDDocument& doc) {
  const size_t count = doc.entities.size();
  // Each id: the type of the last entity holding it, and whether any of them is live.
  struct IdInfo {
    std::string_view type;
    bool live = false;
    size_t holders = 0;
  };
  std::vector<std::string> ids;
  ids.reserve(count);  // never reallocated: the views below point into these strings
  std::unordered_map<std::string_view, IdInfo> by_id;
  by_id.reserve(count);
  std::vector<const IdInfo*> info_of(count);
  for (size_t i = 0; i < count; ++i) {
    const ZMDEntity& entity = doc.entities.entry(i).second;
    ids.push_back(entity.id());
    IdInfo& info = by_id[ids.back()];
    info.type = entity.type;
    info.holders += 1;
    if (!is_tombstoned(entity)) info.live = true;
    info_of[i] = &info;
  }
  const auto container = containment_map(doc);

  ojson nodes = ojson::array();
  nodes.get_ref<ojson::array_t&>().reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (!info_of[i]->live) continue;
    const ZMDEntity& e = doc.entities.entry(i).second;
    ojson node;
    auto& members = start_object(node, 7);
    members.emplace_back("id", ids[i]);
    members.emplace_back("label", e.name);
    members.emplace_back("type", e.type);
    members.emplace_back("sigil", e.sigil);
    members.emplace_back("references", e.references);
    auto it = container.find(ids[i]);
    members.emplace_back("container", it == container.end() ? ojson(nullptr) : ojson(it->second));
    // The time of the entity's newest dated field write, for "recently changed" orders.
    double newest = 0.0;
    for (const auto& entry : e.field_ts) newest = std::max(newest, entry.second);
    members.emplace_back("updated", newest > 0.0
                                        ? ojson(iso_utc_seconds(static_cast<int64_t>(newest)))
                                        : ojson(nullptr));
    nodes.get_ref<ojson::array_t&>().push_back(std::move(node));
  }

  // An edge end is usually an entity's own name, whose id is already known.
  auto resolve = [&](const std::string& name, std::string& id) -> const IdInfo* {
    const size_t at = doc.entities.index_of(name);
    if (at != OrderedMap<ZMDEntity>::npos && doc.entities.entry(at).second.name == name) {
      id = ids[at];
      return info_of[at];
    }
    id = entity_id(name);
    auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : &it->second;
  };
  ojson edges = ojson::array();
  edges.get_ref<ojson::array_t&>().reserve(doc.edges.size());
  std::string source, target;
  for (const ZMDEdge& edge : doc.edges) {
    const IdInfo* s = resolve(edge.source, source);
    if (!s || !s->live) continue;
    const IdInfo* t = resolve(edge.target, target);
    if (!t || !t->live) continue;
    ojson out;
    auto& members = start_object(out, 4);
    members.emplace_back("source", source);
    members.emplace_back("target", target);
    members.emplace_back("label", edge.label);
    members.emplace_back("kind", std::string(edge_kind(edge.label, t->type)));
    edges.get_ref<ojson::array_t&>().push_back(std::move(out));
  }

  ObjectBuilder entity_fields;
  ObjectBuilder visibility;
  std::string tomb_key = "_deleted_";
  for (size_t i = 0; i < count; ++i) {
    const ZMDEntity& e = doc.entities.entry(i).second;
    ojson fields = ojson::object();
    ojson tiers = ojson::object();
    auto& field_members = fields.get_ref<ojson::object_t&>();
    auto& tier_members = tiers.get_ref<ojson::object_t&>();
    field_members.reserve(e.fields.size() + 1);
    bool has_type = false;
    for (const auto& [key, value] : e.fields) {
      if (key.compare(0, 9, "_deleted_") == 0) continue;
      tomb_key.resize(9);
      tomb_key += key;
      if (const std::string* tomb = e.fields.find(tomb_key)) {
        if (is_truthy(*tomb) && e.field_ts.get_or(tomb_key, 0.0) >= e.field_ts.get_or(key, 0.0)) {
          continue;
        }
      }
      // Field keys are distinct, so members are appended without a search.
      const std::string* tier = e.field_visibility.find(key);
      if (tier && *tier != "open") tier_members.emplace_back(key, *tier);
      field_members.emplace_back(key, value);
      if (key == "type") has_type = true;
    }
    if (!e.type.empty() && e.type != "entity" && !has_type) field_members.emplace_back("type", e.type);
    // An id held by one entity only cannot repeat: it is appended without the index.
    const bool unique = info_of[i]->holders == 1;
    if (!field_members.empty()) entity_fields.set(ids[i], std::move(fields), unique);
    if (!tier_members.empty()) visibility.set(ids[i], std::move(tiers), unique);
  }

  ObjectBuilder groups;
  for (const auto& [name, fields] : doc.semantic_groups) {
    ObjectBuilder g;
    for (const auto& [field, names] : fields) g.set(field, names);
    groups.set(name, g.take());
  }

  // Thinks: one per (host, id) — the greatest `at` wins, later on ties; thinks without an
  // id never collide. Tombstones and thinks on dead hosts drop out. Each kept think also
  // remembers its earliest dated version: an edit or a status change writes the thought again
  // at the time of the change, and "created" keeps the time it was first captured.
  struct Versions {
    size_t current;
    size_t first;
  };
  OrderedMap<Versions> kept;
  size_t sequence = 0;
  for (size_t i = 0; i < doc.thinks.size(); ++i) {
    const ZMDThink& t = doc.thinks[i];
    if (t.host.empty()) continue;
    std::string key = t.host;
    key.push_back('\0');
    if (t.think_id.empty()) {
      key.push_back('\1');
      key += std::to_string(sequence);
    } else {
      key += t.think_id;
    }
    ++sequence;
    auto [slot, inserted] = kept.try_emplace(std::move(key), Versions{i, i});
    if (inserted) continue;
    if (t.at >= doc.thinks[slot->current].at) slot->current = i;
    const std::string& first = doc.thinks[slot->first].at;
    if (!t.at.empty() && (first.empty() || t.at < first)) slot->first = i;
  }
  struct Shown {
    const ZMDThink* think;
    const std::string* created;  // never empty when the think has a time
  };
  OrderedMap<std::vector<Shown>> by_host;
  for (const auto& [key, versions] : kept) {
    const ZMDThink& t = doc.thinks[versions.current];
    if (t.deleted) continue;
    auto host = by_id.find(t.host);
    if (host == by_id.end() || !host->second.live) continue;
    by_host[t.host].push_back({&t, &doc.thinks[versions.first].at});
  }
  ObjectBuilder thinks;
  for (auto& [host, list] : by_host) {
    // Newest captured first, so an edited thought keeps its place.
    std::stable_sort(list.begin(), list.end(), [](const Shown& a, const Shown& b) {
      if (a.created->empty() != b.created->empty()) return b.created->empty();
      return *a.created > *b.created;
    });
    ojson arr = ojson::array();
    arr.get_ref<ojson::array_t&>().reserve(list.size());
    for (const auto& [t, created] : list) {
      ojson o;
      auto& members = start_object(o, 10);
      members.emplace_back("id", t->think_id);
      members.emplace_back("type", t->type);
      members.emplace_back("body", t->body);
      members.emplace_back("author", t->author);
      members.emplace_back("at", t->at);
      members.emplace_back("status", t->status);
      members.emplace_back("due", t->due);
      members.emplace_back("mentions", t->mentions);
      members.emplace_back("then", t->then);
      members.emplace_back("created", *created);
      arr.get_ref<ojson::array_t&>().push_back(std::move(o));
    }
    thinks.set(host, std::move(arr));
  }

  ojson out;
  auto& members = start_object(out, 6);
  members.emplace_back("nodes", std::move(nodes));
  members.emplace_back("edges", std::move(edges));
  members.emplace_back("entity_fields", entity_fields.take());
  members.emplace_back("semantic_groups", groups.take());
  members.emplace_back("entity_field_visibility", visibility.take());
  members.emplace_back("entity_thinks", thinks.take());
  return out;
}

}  // namespace zephol
