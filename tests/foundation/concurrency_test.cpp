// Threads of this process and several helper processes commit to one space and change
// the settings at the same moment: every commit and every appended line must survive.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/test_data_root.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

using testing::data_env;

// Every writer reads journal.md, appends a line and commits, so a lost update shows as a missing
// line and a lost commit as a short log. The threads share one `repo` while the helper processes
// open the space themselves, which tries the lock both inside a process and between processes.
TEST(FoundationConcurrency, ThreadsAndProcessesCommittingToOneSpaceLoseNothing) {
  constexpr int kThreads = 8, kProcesses = 3, kEach = 8;
  MemoryRepository repo = MemoryRepository::create("shared/space", "", "");
  std::string helper = testing::built_binary("tests/foundation/foundation_commit_helper").string();

  // Sized before any thread starts: each worker writes just its own element, so the vector needs
  // no mutex, and it is read after the joins.
  std::vector<ProcessResult> results(kProcesses);
  std::vector<std::thread> workers;
  for (int p = 0; p < kProcesses; ++p) {
    workers.emplace_back([&, p] {
      ProcessOptions opts;
      opts.timeout = std::chrono::minutes(5);
      results[p] = run_process({helper, "shared/space", "proc" + std::to_string(p),
                                std::to_string(kEach)},
                               opts);
    });
  }
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string line = "thread" + std::to_string(t) + "-" + std::to_string(i);
        {
          // Held from the read to the commit; if released between them, two writers could append
          // to the same old text and one line would vanish. It ends before set_remote, so the
          // settings are contended without it.
          SpaceWriteLock lock(repo);
          std::string text = repo.read("journal.md").value_or("");
          repo.write("journal.md", text + line + "\n");
          repo.commit("append " + line, {{"ZCP-Type", "note"}});
        }
        set_remote(line, "file:///remotes/" + line);
      }
    });
  }
  for (auto& w : workers) w.join();
  for (const auto& r : results) ASSERT_EQ(r.exit_code, 0) << r.err;

  constexpr int kWriters = kThreads + kProcesses;
  auto log = repo.log(10000);
  // 11 writers with 8 lines each make 88 commits, plus the one present from creating the space:
  // 89.
  EXPECT_EQ(log.size(), static_cast<size_t>(1 + kWriters * kEach));
  std::vector<std::string> lines = split(trim(testing::git(repo.dir(), {"show", "HEAD:journal.md"})), '\n');
  std::set<std::string> unique(lines.begin(), lines.end());
  EXPECT_EQ(lines.size(), static_cast<size_t>(kWriters * kEach));
  EXPECT_EQ(unique.size(), lines.size());
  for (int p = 0; p < kProcesses; ++p) {
    EXPECT_TRUE(unique.count("proc" + std::to_string(p) + "-" + std::to_string(kEach - 1)));
  }
  // Every commit's subject names a line that is in the file.
  for (const auto& r : log) {
    // Skips the creation commit; "append " is 7 characters long, hence substr(7).
    if (r.subject.rfind("append ", 0) == 0) {
      EXPECT_TRUE(unique.count(r.subject.substr(7))) << r.subject;
    }
  }
  EXPECT_EQ(testing::git(repo.dir(), {"status", "--porcelain"}), "");
  EXPECT_EQ(list_remotes().size(), static_cast<size_t>(kWriters * kEach));
}

}  // namespace
}  // namespace zephol
