// space.status: the desktop's summary of one space — branch, memory quality, commit count,
// active blockers and head commit — from the legacy rule context (legacy/context_rules.h).
// One log walk of at most 200 commits serves the count, the blockers and the quality.
#include "bridge/registry.h"
#include "handlers/space_context.h"
#include "legacy/context_rules.h"

namespace zephol {

namespace {

constexpr int kStatusCommits = 200;

ojson space_status(const ojson& params) {
  MemoryRepository repo = open_space(params);
  legacy::DAGContextRules rules(repo);
  size_t commit_count = rules.commits(kStatusCommits).size();
  ojson blockers = ojson::array();
  for (const legacy::BlockerRecord& b : rules.active_blockers()) blockers.push_back(b.to_json());
  ojson out = ojson::object();
  out["space_id"] = repo.space_id();
  out["branch"] = repo.current_branch();
  out["quality"] = rules.memory_quality();
  out["commit_count"] = commit_count;
  out["blockers"] = std::move(blockers);
  out["head_sha"] = repo.head_commit_id();
  return out;
}

}  // namespace

void register_status_methods(Registry& registry) { registry.add("space.status", space_status); }

}  // namespace zephol
