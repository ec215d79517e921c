// Merging another line of history into a space's current branch: a pull's remote-tracking
// branch, or a local branch (space.merge).
//
// The merge is computed in memory (libgit2): ZMD documents (".md") that git's line merge
// cannot merge are merged by their blocks (core/block_merge.h); every other file keeps the
// line merge. Only when the whole merge is clean is anything moved: the merge commit is
// written as an object, an intent record names the old and the new head
// (.git/zephol-merge), the work tree is checked out to the new tree, the branch moves,
// and the record is removed. A merge that conflicts touches nothing and leaves no merging
// state. A kill between writing the record and removing it is finished by the next holder
// of the space's write lock (finish_interrupted_merge): every later write sees the new
// head with its files, never half of them.
//
// Runs under the space's write lock (taken here, re-entrantly); safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/git2.h"
#include "core/memory_repository.h"

namespace zephol {

struct HeadMerge {
  enum class Kind { kUpToDate, kFastForward, kMerged, kConflict };
  Kind kind = Kind::kUpToDate;
  std::string sha;                     // the new head (8 hex), empty unless it moved
  int commits = 0;                     // commits brought in from the other side
  std::vector<std::string> files;      // paths whose content changed in the work tree
  std::vector<std::string> block_merged;  // ZMD documents merged by blocks
  std::vector<std::string> conflicts;  // paths that conflict; nothing was changed
};

struct MergeRequest {
  std::string their_revision;  // e.g. "refs/remotes/origin/main" or a local branch name
  // The merge commit's subject; its ZCP headers (context_merge, the agent) are added.
  std::string subject;
  // A merge commit even when the current branch could fast-forward or already contains
  // the other side (space.merge always records one).
  bool always_commit = false;
};

HeadMerge merge_into_head(const MemoryRepository& repo, const MergeRequest& request);

// What a commit does about a merge git left half-done — a `git merge` that was killed, or
// one run by hand whose conflicts are resolved — which names the other side in MERGE_HEAD.
// When HEAD already contains it, the merge commit was made and only the state is stale: it
// is cleared and nullptr returned. Otherwise the commit finishes the merge: the returned
// commit is its second parent (conflicts still in the index refuse the commit). Other
// operations in progress (rebase, cherry-pick, revert) belong to whoever runs them: throws.
git2::Commit pending_merge_parent(git_repository* repo, const std::string& space_id);

// A ZMD document about to be committed (the index against `parent`) with git's conflict
// markers in it would store them as memory: throws, naming the documents.
void refuse_conflict_markers(git_repository* repo, git_commit* parent, git_index* index,
                             const std::string& space_id);

// Called by the holder of a space's write lock as it takes it: completes a merge whose
// intent record a killed process left behind. Silent when there is none.
void finish_interrupted_merge(const std::filesystem::path& space_dir);

}  // namespace zephol
