// A space's summary as the desktop and the AI tools show it: branch, memory quality,
// commit count (of the last 200 commits), active blockers and head commit, from one walk
// of the log through the legacy rule context.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/memory_repository.h"
#include "legacy/context_rules.h"
#include "util/json.h"

namespace zephol {

struct SpaceStatus {
  std::string space_id;
  std::string branch;
  double quality = 0;
  size_t commit_count = 0;
  std::vector<legacy::BlockerRecord> blockers;
  std::string head_sha;

  ojson to_json() const;  // space_id, branch, quality, commit_count, blockers, head_sha
};

SpaceStatus space_status(const MemoryRepository& repo);

}  // namespace zephol
