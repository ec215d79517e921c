// Test-only helpers: builds a real space and a history of commits in it. Commits made
// through MemoryRepository carry the current time; commit_at() goes through the git
// program to give a commit a chosen date.
#pragma once

#include <stdlib.h>

#include <string>

#include "core/memory_repository.h"
#include "core/space_ids.h"
#include "support/testutil.h"

namespace zephol::legacy::testing {

// A fresh space (its directory removed first, so each test starts from its own history).
inline MemoryRepository fresh_space(const std::string& id) {
  std::error_code ec;
  std::filesystem::remove_all(space_dir(id), ec);
  return MemoryRepository::create(id, id, "tester");
}

// Commits the working tree with `message` (subject, blank line, body, header lines) at
// `iso_time` as author and committer date.
inline void commit_at(const MemoryRepository& repo, const std::string& iso_time,
                      const std::string& message, const std::string& author = "Test User") {
  setenv("GIT_AUTHOR_DATE", iso_time.c_str(), 1);
  setenv("GIT_COMMITTER_DATE", iso_time.c_str(), 1);
  zephol::testing::git(repo.dir(), {"add", "-A"});
  zephol::testing::git(repo.dir(), {"-c", "user.name=" + author, "commit", "-q", "--allow-empty",
                                    "--cleanup=verbatim", "-m", message});
  unsetenv("GIT_AUTHOR_DATE");
  unsetenv("GIT_COMMITTER_DATE");
}

}  // namespace zephol::legacy::testing
