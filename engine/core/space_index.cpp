/*
 * Opens a space's index without taking the lock while it is readable, and on failure takes the
 * write lock, tries again in case another writer has repaired it, and only then rebuilds it and
 * logs the reason.
 */
#include "core/space_index.h"

#include "core/memory_repository.h"
#include "util/log.h"

namespace zephol {

git2::Index staging_index(git_repository* repo, const MemoryRepository& space) {
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) == 0) return git2::Index(raw);
  git_error_clear();
  SpaceWriteLock lock(space);
  if (git_repository_index(&raw, repo) == 0) return git2::Index(raw);  // rebuilt meanwhile
  const git_error* e = git_error_last();
  std::string why = e && e->message ? e->message : "unreadable";
  git2::Index index = git2::rebuild_index(repo);
  log_line("the index of space '" + space.space_id() + "' could not be read (" + why +
           "); rebuilt it from HEAD and the working tree");
  return index;
}

}  // namespace zephol
