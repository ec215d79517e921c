/*
 * Gathers a space's figures by asking one rule context and the repository in turn, then turns the
 * result into JSON with its keys in a fixed order.
 */
#include "service/space_status.h"

namespace zephol {

namespace {
// Bounds the count as well as the walk: a space with 350 commits reports 200.
constexpr int kStatusCommits = 200;
}  // namespace

SpaceStatus space_status(const MemoryRepository& repo) {
  legacy::DAGContextRules rules(repo);
  SpaceStatus out;
  out.space_id = repo.space_id();
  out.branch = repo.current_branch();
  out.commit_count = rules.commits(kStatusCommits).size();
  out.blockers = rules.active_blockers();
  out.quality = rules.memory_quality();
  out.head_sha = repo.head_commit_id();
  return out;
}

ojson SpaceStatus::to_json() const {
  ojson blocker_list = ojson::array();
  for (const legacy::BlockerRecord& b : blockers) blocker_list.push_back(b.to_json());
  ojson out = ojson::object();
  out["space_id"] = space_id;
  out["branch"] = branch;
  out["quality"] = quality;
  out["commit_count"] = commit_count;
  out["blockers"] = std::move(blocker_list);
  out["head_sha"] = head_sha;
  return out;
}

}  // namespace zephol
