// The desktop's retrieval methods: entry search, structured queries, the recall operators,
// the reasoning views, search across all local spaces and the semantic model's state, over
// the live retrievers of service/live_retrievers.h.
#include <algorithm>
#include <filesystem>

#include "bridge/params.h"
#include "bridge/registry.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "handlers/space_context.h"
#include "legacy/history.h"
#include "service/live_retrievers.h"
#include "service/spaces.h"
#include "util/error.h"
#include "util/log.h"
#include "util/text.h"
#include "writing/commit_writer.h"

namespace zephol {

namespace {

int int_param(const ojson& params, const char* key, long long fallback) {
  return static_cast<int>(param_int_or(params, key, fallback));
}

// Callers hold the shared pointer for the whole request, so the retriever stays alive even if
// another worker replaces the cached one meanwhile.
std::shared_ptr<Retriever> retriever_for(const ojson& params) {
  return live_retriever(resolve_space_id(params));
}

// A required entity parameter: absent, null or blank fails.
std::string required_text(const ojson& params, const char* key) {
  std::string value = param_string_or(params, key, "");
  // Trimming serves only the blank check; the value is returned with its outer spaces.
  if (trim(value).empty()) throw Error(std::string("'") + key + "' is required");
  return value;
}

// Entity id → the commits that wrote it, newest first, from the newest commits.
legacy::EntityCommitIndex entity_commits(const std::string& space_id) {
  std::vector<CommitRecord> log;
  // A log that can't be read gives an empty index. Callers then answer without provenance or dates
  // instead of failing, since those only decorate the result.
  try {
    log = MemoryRepository::open(space_id).log(legacy::kHistoryCommits);
  } catch (const std::exception&) {
    return {};
  }
  return legacy::build_entity_commit_index(log);
}

ojson with_provenance(RetrievalResult result, const std::string& space_id) {
  legacy::EntityCommitIndex commits = entity_commits(space_id);
  for (Card& card : result.cards) {
    // Provenance the retriever has already set is kept; only cards without it are filled from the
    // log.
    if (card.provenance) continue;
    auto it = commits.find(card.id);
    if (it == commits.end() || it->second.empty()) continue;
    // Commit lists run newest first, so `front()` is the latest commit that wrote the entity.
    // `graph_project_reasoning` takes `back()` of the same kind of list to get the oldest.
    const legacy::EntityCommit& newest = it->second.front();
    card.provenance = Provenance{newest.commit, newest.author, newest.time};
  }
  return result.to_dict();
}

// Accepts a list or a single value: "question" gives one entry, ["a", 3] gives "a" and "3", and a
// bare 5 gives "5". Absent, null and "" give an empty list, but an empty string inside an array is
// kept.
std::vector<std::string> string_list(const ojson& params, const char* key) {
  std::vector<std::string> out;
  const ojson* v = param_value(params, key);
  if (!v || v->is_null()) return out;
  if (v->is_array()) {
    for (const auto& item : *v) {
      if (item.is_string()) out.push_back(item.get<std::string>());
      else out.push_back(item.dump());
    }
  } else if (v->is_string()) {
    if (!v->get<std::string>().empty()) out.push_back(v->get<std::string>());
  } else {
    out.push_back(v->dump());
  }
  return out;
}

// ----- Methods ------------------------------------------------------------------------------

ojson semantic_status_method(const ojson&) {
  SemanticStatus status = semantic_status();
  ojson out = ojson::object();
  out["state"] = status.state;
  // `model` is present in every reply, null when there is none, whereas `error` appears only when
  // there is one to report.
  out["model"] = status.model ? ojson(*status.model) : ojson(nullptr);
  out["pref"] = status.preference;
  if (status.error) out["error"] = *status.error;
  return out;
}

ojson semantic_set_model(const ojson& params) {
  std::string mode = lower_unicode(trim(param_string_or(params, "mode", "")));
  // An unknown mode throws here, so the reply below is sent only for an accepted one. It echoes
  // the normalised form: "MAX " comes back as "max".
  set_semantic_model(mode);
  return ojson{{"ok", true}, {"mode", mode}};
}

ojson search_federated(const ojson& params) {
  ojson hits = ojson::array();
  std::string query = trim(param_string_or(params, "query", ""));
  int k = int_param(params, "k", 12);
  int per_space = int_param(params, "per_space", 4);
  std::string active = param_string_or(params, "active_space", "");
  // The length is counted in characters, not bytes, after trimming. Returning here means a query
  // that is too short never opens a space or builds an index.
  if (utf8_length(query) < 2) return ojson{{"hits", hits}};
  // Spaces by directory name: the answers name a space by it.
  std::vector<std::string> spaces;
  for (const auto& dir : local_space_dirs()) spaces.push_back(dir.filename().string());
  if (!active.empty()) {
    auto at = std::find(spaces.begin(), spaces.end(), active);
    // The caller may pass a space id rather than a directory name, so a second search uses the
    // form `safe_id` gives. If neither matches, the order stays as it was.
    if (at == spaces.end()) at = std::find(spaces.begin(), spaces.end(), safe_id(active));
    // Moves the active space to the front and keeps the others in order: with "zz" active, aa, bb,
    // zz becomes zz, aa, bb.
    if (at != spaces.end()) std::rotate(spaces.begin(), at, at + 1);
  }
  std::vector<ojson> collected;
  for (const std::string& space : spaces) {
    // Each space is searched inside its own try block, so one that can't be opened or searched is
    // logged and left out while the others still answer.
    try {
      RetrievalResult found = live_retriever(space)->find(query, per_space);
      for (const Card& card : found.cards) {
        // Internal entities are dropped after the search, so they use up places: with `per_space`
        // 4 and one internal match among the four, the space gives three hits.
        if (card.id.starts_with("_")) continue;
        std::string snippet;
        // The snippet is the first non-blank field in this order, cut to 140 characters; with none
        // of them filled it stays empty.
        for (const char* key : {"what", "why", "note", "status", "now"}) {
          const std::string* value = card.fields.find(key);
          if (value && !trim(*value).empty()) {
            snippet = first_chars(*value, 140);
            break;
          }
        }
        collected.push_back(ojson{{"space_id", space}, {"id", card.id}, {"label", card.label},
                                  {"type", card.type}, {"layer", card.layer},
                                  {"snippet", snippet}});
      }
    } catch (const std::exception& e) {
      log_line("search.federated skipped " + space + ": " + e.what());
    }
    // Stops opening further spaces once twice `k` hits are collected. The check follows a whole
    // space, so the total can go beyond that: with k = 2 and 3 hits per space it stops after the
    // second, at 6. A negative `k` skips the check, which also keeps it out of the unsigned cast.
    if (k >= 0 && collected.size() >= 2 * static_cast<size_t>(k)) break;
  }
  // Takes the first `k` in the order collected, with no ranking across spaces, so the active
  // space's hits come first. The signed comparison makes a zero or negative `k` give no hits.
  for (size_t i = 0; i < collected.size() && static_cast<int>(i) < k; ++i)
    hits.push_back(std::move(collected[i]));
  return ojson{{"hits", hits}};
}

ojson graph_find(const ojson& params) {
  auto r = retriever_for(params);
  return r->find(param_string_or(params, "query", ""), int_param(params, "k", 5)).to_dict();
}

ojson graph_recall_facts(const ojson& params) {
  auto r = retriever_for(params);
  return r->recall_facts(required_text(params, "entity")).to_dict();
}

ojson graph_recall_why(const ojson& params) {
  // The id is resolved once and used twice, so the retriever and the commit log behind the
  // provenance belong to the same space.
  std::string space = resolve_space_id(params);
  auto r = live_retriever(space);
  return with_provenance(
      r->recall_why(required_text(params, "entity"), int_param(params, "depth", 6)), space);
}

ojson graph_anchors(const ojson& params) {
  auto r = retriever_for(params);
  return r->anchors(int_param(params, "limit", 300)).to_dict();
}

ojson graph_recall_open(const ojson& params) { return retriever_for(params)->recall_open().to_dict(); }

ojson graph_recall_conflicts(const ojson& params) {
  auto r = retriever_for(params);
  auto entity = param_optional_string(params, "entity");
  // An empty entity counts as absent and asks for the conflicts of the whole space.
  if (entity && !entity->empty()) return r->recall_conflicts(*entity).to_dict();
  return r->recall_conflicts().to_dict();
}

ojson graph_match(const ojson& params) {
  auto r = retriever_for(params);
  MatchQuery q;
  q.type = string_list(params, "type");
  auto layer = param_optional_string(params, "layer");
  // An empty string leaves the filter unset rather than asking for an empty layer; `in_endeavor`
  // below is treated the same way.
  if (layer && !layer->empty()) q.layer = *layer;
  q.flags = string_list(params, "flags");
  q.role = string_list(params, "role");
  q.target_type = string_list(params, "target_type");
  auto in = param_optional_string(params, "in_endeavor");
  if (in && !in->empty()) q.in_endeavor = *in;
  q.limit = int_param(params, "limit", 200);
  return r->match(q).to_dict();
}

ojson graph_expand(const ojson& params) {
  std::string space = resolve_space_id(params);
  auto r = live_retriever(space);
  return with_provenance(r->expand(required_text(params, "entity_id")), space);
}

ojson graph_reasoning_endeavors(const ojson& params) {
  auto r = retriever_for(params);
  ojson list = ojson::array();
  for (const auto& e : r->reasoning_endeavors()) list.push_back(e.to_dict());
  // Counts the ids as the retriever gives them, while the "__general__" view below leaves out
  // those the index can't resolve, so the two numbers can differ.
  return ojson{{"endeavors", list}, {"unfiled", r->unfiled_moves().size()}};
}

ojson graph_project_reasoning(const ojson& params) {
  std::string space = resolve_space_id(params);
  auto r = live_retriever(space);
  std::string endeavor = param_string_or(params, "endeavor_id", "");
  ojson out;
  // This reserved id stands for the moves that belong to no endeavor. The view is assembled here
  // in the same shape as the retriever's own projection, so the dating and sorting below serve
  // both.
  if (endeavor == "__general__") {
    std::vector<std::string> moves;
    for (const std::string& id : r->unfiled_moves()) {
      // Dropping ids the index doesn't know is what allows the loop below to use the entity
      // pointer without a check.
      if (r->ix().get(id)) moves.push_back(id);
    }
    ojson nodes = ojson::array(), edges = ojson::array();
    for (const std::string& id : moves) {
      const ZMDEntity* e = r->ix().get(id);
      ReasoningNode node{id, e->name, e->type, r->flags(id)};
      nodes.push_back(node.to_dict());
      for (const RoleLink& link : r->ix().parents(id)) {
        // Keeps a link only if its parent is also in this view; otherwise the edge would point to
        // a node that is not in the list.
        if (std::find(moves.begin(), moves.end(), link.other) == moves.end()) continue;
        edges.push_back(ReasoningEdge{id, link.other, link.role}.to_dict());
      }
    }
    out = ojson{{"endeavor", {{"id", "__general__"}, {"label", "General thinking"},
                              {"type", "goal"}}},
                {"nodes", nodes},
                {"edges", edges}};
  } else {
    out = r->project_reasoning(endeavor).to_dict();
  }
  legacy::EntityCommitIndex commits = entity_commits(space);
  // Undated nodes are kept apart because their empty string would sort before every real time;
  // this way they end up last.
  std::vector<ojson> dated, undated;
  for (auto& node : out["nodes"]) {
    std::string id = node.value("id", "");
    auto it = commits.find(id);
    if (it != commits.end() && !it->second.empty()) {
      // The list runs newest first, so `back()` is the oldest commit that wrote the entity among
      // those read. An entity first written before that range gets its oldest commit within it.
      node["created_at"] = it->second.back().time;
      node["created_sha"] = it->second.back().commit;
    } else {
      node["created_at"] = "";
      node["created_sha"] = "";
    }
    (node["created_at"].get<std::string>().empty() ? undated : dated).push_back(node);
  }
  // Times are compared as text. The sort is stable, so nodes first written by the same commit,
  // which share a time, keep the order they came in.
  std::stable_sort(dated.begin(), dated.end(), [](const ojson& a, const ojson& b) {
    return a["created_at"].get<std::string>() < b["created_at"].get<std::string>();
  });
  ojson sorted = ojson::array();
  for (auto& n : dated) sorted.push_back(std::move(n));
  for (auto& n : undated) sorted.push_back(std::move(n));
  out["nodes"] = std::move(sorted);
  return out;
}

ojson graph_suggest_parents(const ojson& params) {
  auto r = retriever_for(params);
  auto exclude = param_optional_string(params, "exclude_id");
  auto new_type = param_optional_string(params, "new_type");
  // These views point into `exclude` and `new_type`, which therefore have to outlive the call to
  // `suggest_parents`. An empty parameter leaves its view unset.
  std::optional<std::string_view> ex, nt;
  if (exclude && !exclude->empty()) ex = *exclude;
  if (new_type && !new_type->empty()) nt = *new_type;
  ojson list = ojson::array();
  for (const auto& c :
       r->suggest_parents(param_string_or(params, "text", ""), int_param(params, "k", 4), ex, nt))
    list.push_back(c.to_dict());
  return ojson{{"candidates", list}};
}

ojson graph_reasoning_dag(const ojson& params) { return retriever_for(params)->reasoning_dag().to_dict(); }

}  // namespace

void register_retrieval_methods(Registry& registry) {
  registry.add("semantic.status", semantic_status_method);
  registry.add("semantic.set_model", semantic_set_model);
  registry.add("search.federated", search_federated);
  registry.add("graph.find", graph_find);
  registry.add("graph.recall_facts", graph_recall_facts);
  registry.add("graph.recall_why", graph_recall_why);
  registry.add("graph.anchors", graph_anchors);
  registry.add("graph.recall_open", graph_recall_open);
  registry.add("graph.recall_conflicts", graph_recall_conflicts);
  registry.add("graph.match", graph_match);
  registry.add("graph.expand", graph_expand);
  registry.add("graph.reasoning_endeavors", graph_reasoning_endeavors);
  registry.add("graph.project_reasoning", graph_project_reasoning);
  registry.add("graph.suggest_parents", graph_suggest_parents);
  registry.add("graph.reasoning_dag", graph_reasoning_dag);
}

}  // namespace zephol
