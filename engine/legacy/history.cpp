/*
 * Derives histories of entities from the ZMD text in commit bodies and builds a time-ordered view
 * of a graph from them. The log is expected newest first, and the first kHistoryCommits of it are
 * looked at. A cheap text test first rules out bodies that cannot name the wanted entity; the rest
 * are parsed and their entities compared by id. The index that build_entity_commit_index makes is
 * what worldline uses to date its nodes, so the order of its lists matters there.
 */
#include "legacy/history.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "util/text.h"
#include "zmd/parser.h"

namespace zephol::legacy {

namespace {

// Takes the first 8 characters of the full sha, or of the short one when no full sha is set; a
// shorter id comes back whole.
std::string short_id(const CommitRecord& c) {
  const std::string& id = c.full_sha.empty() ? c.sha : c.full_sha;
  return id.substr(0, 8);
}

std::string author_of(const CommitRecord& c) {
  return c.author_name.empty() ? "unknown" : c.author_name;
}

bool blank(std::string_view s) { return trim(s).empty(); }

// Parses a commit body; a body whose parse raises is skipped, as a guard.
bool parse_body(const std::string& body, ZMDDocument* doc) {
  // When the parser throws, the assignment does not happen and doc stays as it was; callers then
  // skip the commit.
  try {
    *doc = parse_zmd(body);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

namespace {
// Whether the substring test can decide for this body (see body_may_name).
bool foldable(std::string_view body) {
  return body.find("```") == std::string_view::npos && is_valid_utf8(body);
}
// Must treat text the way entity ids are made, or the substring test misses real names: "[[Offline
// Mode]]" becomes "[[offline_mode]]", which holds the id "offline_mode".
std::string fold(std::string_view body) { return replace_all(lower_unicode(body), " ", "_"); }
}  // namespace

// False is final, true only means maybe: the id "app" is also found inside "[[Apple]]", so callers
// still parse the body and compare ids.
bool body_may_name(std::string_view body, std::string_view entity_id) {
  // An entity's name is a piece of one line of the body, and its id is that piece
  // lower-cased code point by code point with spaces made underscores, so the id is a
  // substring of the body treated the same way. Code fences are cut out before reading
  // and can join text across them, and invalid bytes are read as U+FFFD: in those cases
  // the test cannot decide and the body is parsed.
  if (entity_id.empty()) return false;
  if (body.find("[[") == std::string_view::npos) return false;
  if (!foldable(body)) return true;
  return fold(body).find(entity_id) != std::string::npos;
}

// Folds the body once for the whole set instead of once per id. Empty ids are skipped because an
// empty string is found in every text.
bool body_may_name_any(std::string_view body, const std::unordered_set<std::string>& ids) {
  if (body.find("[[") == std::string_view::npos) return false;
  if (!foldable(body)) return true;
  std::string folded = fold(body);
  for (const std::string& id : ids)
    if (!id.empty() && folded.find(id) != std::string::npos) return true;
  return false;
}

ojson EntityCommit::to_json() const {
  ojson j = ojson::object();
  j["commit"] = commit;
  j["author"] = author;
  j["time"] = time;
  j["subject"] = subject;
  return j;
}

ojson FieldChange::to_json() const {
  ojson j = ojson::object();
  j["commit"] = commit;
  j["author"] = author;
  j["time"] = time;
  j["value"] = value;
  return j;
}

// Maps each entity id to the commits that name it, in log order. A null `only` indexes all
// entities; otherwise just the ids in the set.
EntityCommitIndex build_entity_commit_index(std::span<const CommitRecord> log,
                                            const std::unordered_set<std::string>* only) {
  EntityCommitIndex index;
  size_t n = std::min(log.size(), static_cast<size_t>(kHistoryCommits));
  for (size_t i = 0; i < n; ++i) {
    const CommitRecord& c = log[i];
    if (blank(c.body) || c.body.find("[[") == std::string::npos) continue;
    if (only && !body_may_name_any(c.body, *only)) continue;
    ZMDDocument doc;
    if (!parse_body(c.body, &doc)) continue;
    EntityCommit rec{short_id(c), author_of(c), c.time, c.subject};
    std::vector<std::string> seen;  // two names may share an id; one record per id
    for (const auto& [name, entity] : doc.entities) {
      std::string id = entity.id();
      // The body may have passed for another id or by a chance substring, so each entity is
      // checked again.
      if (only && !only->count(id)) continue;
      // "Offline Mode" and "offline_mode" in one body are two names with the id "offline_mode";
      // without this check the commit would count twice as an update.
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
      index[id].push_back(rec);
    }
  }
  return index;
}

std::vector<EntityCommit> entity_commits(std::span<const CommitRecord> log,
                                         const std::string& entity_id) {
  std::vector<EntityCommit> out;
  size_t n = std::min(log.size(), static_cast<size_t>(kHistoryCommits));
  for (size_t i = 0; i < n; ++i) {
    const CommitRecord& c = log[i];
    if (blank(c.body) || !body_may_name(c.body, entity_id)) continue;
    ZMDDocument doc;
    if (!parse_body(c.body, &doc)) continue;
    for (const auto& [name, entity] : doc.entities) {
      if (entity.id() == entity_id) {
        out.push_back({short_id(c), author_of(c), c.time, c.subject});
        // One record per commit is enough, even if another name has the same id.
        break;
      }
    }
  }
  return out;
}

// Collects for each field of one entity the values it had, newest first. Fields appear in the
// order in which the walk first meets them.
OrderedMap<std::vector<FieldChange>> field_history(std::span<const CommitRecord> log,
                                                   const std::string& entity_id) {
  OrderedMap<std::vector<FieldChange>> trails;
  size_t n = std::min(log.size(), static_cast<size_t>(kHistoryCommits));
  for (size_t i = 0; i < n; ++i) {
    const CommitRecord& c = log[i];
    if (blank(c.body) || !body_may_name(c.body, entity_id)) continue;
    ZMDDocument doc;
    if (!parse_body(c.body, &doc)) continue;
    // Points into doc, which lives until the end of this round of the loop.
    const ZMDEntity* found = nullptr;
    for (const auto& [name, entity] : doc.entities) {
      if (entity.id() == entity_id) {
        found = &entity;
        break;
      }
    }
    if (!found) continue;
    for (const auto& [field, value] : found->fields) {
      std::vector<FieldChange>& trail = trails[field];
      // A run of equal values gives one entry, with the commit met first, the newest of the run.
      // Values b, b, a from new to old give b, a, while a, b, a gives three entries. A commit that
      // does not set the field does not end a run.
      if (!trail.empty() && trail.back().value == value) continue;
      trail.push_back({short_id(c), author_of(c), c.time, value});
    }
  }
  return trails;
}

ojson field_history_json(const std::string& entity_id,
                         const OrderedMap<std::vector<FieldChange>>& trails) {
  ojson fields = ojson::object();
  for (const auto& [name, trail] : trails) {
    ojson history = ojson::array();
    for (const FieldChange& f : trail) history.push_back(f.to_json());
    ojson entry = ojson::object();
    // Copies the first entry, the newest one, and has to come before history is moved away on the
    // next line.
    entry["latest"] = trail.empty() ? ojson(nullptr) : history.front();
    entry["history"] = std::move(history);
    fields[name] = std::move(entry);
  }
  ojson out = ojson::object();
  out["entity"] = entity_id;
  out["fields"] = std::move(fields);
  return out;
}

namespace {
// A missing key and a value that is not a string both read as empty text, so callers need no
// checks of their own.
std::string text_of(const ojson& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// A knowing node without a type also passes, since empty text differs from "concept".
bool is_move_node(const ojson& node) {
  return node.is_object() && text_of(node, "layer") == "knowing" &&
         text_of(node, "type") != "concept";
}
}  // namespace

// Uses the same test as worldline, so an index built with this set as `only` covers the nodes
// worldline keeps.
std::unordered_set<std::string> worldline_moves(const ojson& graph) {
  std::unordered_set<std::string> moves;
  if (auto it = graph.find("nodes"); it != graph.end() && it->is_array())
    for (const ojson& node : *it)
      if (is_move_node(node)) moves.insert(text_of(node, "id"));
  return moves;
}

ojson worldline(const ojson& graph, const EntityCommitIndex& index) {
  auto text = text_of;
  std::unordered_set<std::string> moves;
  ojson nodes = ojson::array();
  if (auto it = graph.find("nodes"); it != graph.end() && it->is_array()) {
    for (const ojson& node : *it) {
      if (!is_move_node(node)) continue;
      std::string id = text(node, "id");
      moves.insert(id);
      ojson copy = node;
      auto hit = index.find(id);
      // The last record is the oldest because the index follows the newest-first log. A node
      // without commits gets empty strings and 0 updates.
      const EntityCommit* oldest =
          hit != index.end() && !hit->second.empty() ? &hit->second.back() : nullptr;
      copy["created_at"] = oldest ? oldest->time : "";
      copy["author"] = oldest ? oldest->author : "";
      copy["updates"] = hit != index.end() ? hit->second.size() : 0;
      copy["created_sha"] = oldest ? oldest->commit : "";
      nodes.push_back(std::move(copy));
    }
  }
  // Undated thoughts go after every dated one; ties keep their order.
  std::stable_sort(nodes.begin(), nodes.end(), [](const ojson& a, const ojson& b) {
    // Times are compared as text. An empty one is read as "9999", which sorts after a time such as
    // "2025-01-05T10:00:00+00:00".
    std::string ta = a["created_at"].get<std::string>();
    std::string tb = b["created_at"].get<std::string>();
    return (ta.empty() ? std::string("9999") : ta) < (tb.empty() ? std::string("9999") : tb);
  });
  auto is_move = [&](const std::string& id) { return moves.count(id) > 0; };
  ojson edges = ojson::array();
  if (auto it = graph.find("edges"); it != graph.end() && it->is_array()) {
    for (const ojson& edge : *it) {
      if (!edge.is_object()) continue;
      // Both ends must be kept nodes, or the edge would point at nothing. This needs the complete
      // set, so the edges come after the node loop.
      if (is_move(text(edge, "source")) && is_move(text(edge, "target"))) edges.push_back(edge);
    }
  }
  ojson meta = ojson::object();
  meta["op"] = "worldline";
  auto graph_meta = graph.find("meta");
  // Takes over the latency of the incoming graph, or 0 if it has none.
  meta["latency_ms"] = graph_meta != graph.end() && graph_meta->is_object() &&
                               graph_meta->contains("latency_ms")
                           ? (*graph_meta)["latency_ms"]
                           : ojson(0);
  // The counts are read before nodes and edges are moved into the result below.
  meta["nodes"] = nodes.size();
  meta["edges"] = edges.size();
  ojson out = ojson::object();
  out["nodes"] = std::move(nodes);
  out["edges"] = std::move(edges);
  out["meta"] = std::move(meta);
  return out;
}

}  // namespace zephol::legacy
