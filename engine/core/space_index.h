// The index of a space's repository. It only caches what HEAD and the working tree hold,
// so one that cannot be read ("invalid data in index": a crash of another tool, a disk
// fault) is rebuilt from them under the space's write lock rather than refusing every
// later write, checkout or merge.
#pragma once

#include "core/git2.h"

namespace zephol {

class MemoryRepository;

// The index of `repo` (the repository of `space`) for staging, rebuilt and logged when it
// cannot be read.
git2::Index staging_index(git_repository* repo, const MemoryRepository& space);

}  // namespace zephol
