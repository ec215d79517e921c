// The history and reasoning methods: how a space's memory came to be. graph.history and
// graph.field_history read the newest 800 commits and parse only the bodies that can name
// the entity; graph.worldline places the reasoning graph's thoughts on a time line by the
// commit that first wrote each, over the space's live retriever (service/live_retrievers.h);
// graph.search and graph.decision_chain come from the legacy rule context.
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "bridge/params.h"
#include "bridge/registry.h"
#include "service/live_retrievers.h"
#include "handlers/space_context.h"
#include "index/graph_index.h"
#include "legacy/context_rules.h"
#include "legacy/history.h"
#include "retrieval/retriever.h"
#include "util/error.h"
#include "zmd/graph.h"
#include "zmd/parser.h"

namespace zephol {

namespace {

// The entity parameter as an id; a null value counts as empty.
std::string entity_param(const ojson& params, bool required) {
  const ojson* value = param_value(params, "entity");
  if (!value) {
    if (required) param_string(params, "entity");  // fails with "'entity'"
    return "";
  }
  if (value->is_null()) return "";
  return entity_id(value->is_string() ? value->get<std::string>() : value->dump());
}

ojson graph_history(const ojson& params) {
  std::string id = entity_param(params, true);
  MemoryRepository repo = open_space(params);
  std::vector<CommitRecord> log = repo.log(legacy::kHistoryCommits);
  ojson commits = ojson::array();
  for (const legacy::EntityCommit& c : legacy::entity_commits(log, id))
    commits.push_back(c.to_json());
  ojson out = ojson::object();
  out["entity"] = id;
  out["commits"] = std::move(commits);
  return out;
}

ojson graph_field_history(const ojson& params) {
  std::string id = entity_param(params, false);
  MemoryRepository repo = open_space(params);
  std::vector<CommitRecord> log = repo.log(legacy::kHistoryCommits);
  return legacy::field_history_json(id, legacy::field_history(log, id));
}

ojson graph_worldline(const ojson& params) {
  MemoryRepository repo = open_space(params);
  // The space's live retriever: the graph the other reasoning views show, cached per head.
  std::shared_ptr<const Retriever> retriever = live_retriever(repo.space_id());
  ojson graph = retriever->reasoning_dag().to_dict();
  std::unordered_set<std::string> moves = legacy::worldline_moves(graph);
  legacy::EntityCommitIndex index =
      legacy::build_entity_commit_index(repo.log(legacy::kHistoryCommits), &moves);
  return legacy::worldline(graph, index);
}

ojson graph_search(const ojson& params) {
  std::string query = param_string_or(params, "query", "");
  MemoryRepository repo = open_space(params);
  return legacy::DAGContextRules(repo).build_context_for_ai(query);
}

ojson graph_decision_chain(const ojson& params) {
  long long limit = param_int_or(params, "limit", 10);
  MemoryRepository repo = open_space(params);
  ojson out = ojson::array();
  int count = static_cast<int>(std::clamp<long long>(limit, 0, 1'000'000));
  for (const legacy::DecisionRecord& d : legacy::DAGContextRules(repo).decision_chain(count))
    out.push_back(d.to_json());
  return out;
}

}  // namespace

void register_history_methods(Registry& registry) {
  registry.add("graph.history", graph_history);
  registry.add("graph.field_history", graph_field_history);
  registry.add("graph.worldline", graph_worldline);
  registry.add("graph.search", graph_search);
  registry.add("graph.decision_chain", graph_decision_chain);
}

}  // namespace zephol
