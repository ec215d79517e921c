// Merges into a space's branch, and what a killed merge leaves for the next writer: the
// engine's own record of an interrupted merge, and git's merge states (a `git merge` run
// by hand or killed).
#include "core/space_merge.h"

#include <gtest/gtest.h>

#include "core/git2.h"
#include "core/memory_repository.h"
#include "core/test_data_root.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using testing::data_env;
using testing::git;

class SpaceMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_env->forget_spaces();
    data_env->forget_settings();
    data_env->use_git_identity("Test User", "tester@example.com");
    repo_.emplace(MemoryRepository::create("s", "", ""));
    repo_->write("notes.md", "# Notes\n");
    repo_->commit("base");
    main_ = repo_->current_branch();
    // A branch "other" one commit ahead of main's base, then main moves on too.
    repo_->create_branch("other", "");
    repo_->checkout("other", false);
    repo_->write("other.md", "[[Other]]\n");
    repo_->commit("on other");
    repo_->checkout(main_, false);
  }
  std::string head() const { return trim(git(repo_->dir(), {"rev-parse", "HEAD"})); }
  std::string rev(const std::string& r) const { return trim(git(repo_->dir(), {"rev-parse", r})); }

  std::optional<MemoryRepository> repo_;
  std::string main_;
};

TEST_F(SpaceMergeTest, FastForwardsUpToDateAndMergeCommits) {
  MergeRequest request{"refs/heads/other", "merge other", false};
  HeadMerge ff = merge_into_head(*repo_, request);
  EXPECT_EQ(ff.kind, HeadMerge::Kind::kFastForward);
  EXPECT_EQ(ff.commits, 1);
  EXPECT_EQ(ff.files, std::vector<std::string>{"other.md"});
  EXPECT_EQ(head(), rev("other"));
  EXPECT_EQ(*read_file(repo_->dir() / "other.md"), "[[Other]]\n");
  EXPECT_EQ(merge_into_head(*repo_, request).kind, HeadMerge::Kind::kUpToDate);

  repo_->write("mine.md", "[[Mine]]\n");
  repo_->commit("mine");
  repo_->checkout("other", false);
  repo_->write("theirs.md", "[[Theirs]]\n");
  repo_->commit("theirs");
  repo_->checkout(main_, false);
  HeadMerge merged = merge_into_head(*repo_, request);
  EXPECT_EQ(merged.kind, HeadMerge::Kind::kMerged);
  EXPECT_EQ(split(trim(git(repo_->dir(), {"log", "-1", "--format=%P"})), ' ').size(), 2u);
  EXPECT_EQ(git(repo_->dir(), {"log", "-1", "--format=%s"}), "merge other\n");
  EXPECT_TRUE(fs::exists(repo_->dir() / "theirs.md"));
  EXPECT_EQ(git(repo_->dir(), {"status", "--porcelain"}), "");
}

TEST_F(SpaceMergeTest, AnUnreadableIndexIsRebuiltBeforeTheMerge) {
  // The index only caches HEAD and the work tree; a damaged one must not block a pull.
  write_file_atomic(repo_->dir() / ".git" / "index", "not an index");
  HeadMerge ff = merge_into_head(*repo_, {"refs/heads/other", "merge other", false});
  EXPECT_EQ(ff.kind, HeadMerge::Kind::kFastForward);
  EXPECT_EQ(head(), rev("other"));
  EXPECT_EQ(*read_file(repo_->dir() / "other.md"), "[[Other]]\n");
  EXPECT_EQ(git(repo_->dir(), {"status", "--porcelain"}), "");
}

TEST_F(SpaceMergeTest, LocalChangesInTheWayRefuseTheMergeBeforeAnythingMoves) {
  const std::string before = head();
  write_file_atomic(repo_->dir() / "other.md", "[[Typed by hand]]\n");  // untracked here
  std::string error;
  try {
    merge_into_head(*repo_, {"refs/heads/other", "merge other", false});
  } catch (const Error& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("local changes"), std::string::npos) << error;
  EXPECT_EQ(head(), before);
  EXPECT_EQ(*read_file(repo_->dir() / "other.md"), "[[Typed by hand]]\n");
  EXPECT_FALSE(fs::exists(repo_->dir() / ".git" / "zephol-merge"));
}

// The moment a kill can cut a merge in two: its record written, the work tree half
// checked out, the branch not moved. The next writer finishes it before writing.
TEST_F(SpaceMergeTest, TheNextWriterFinishesAMergeAKillInterrupted) {
  const std::string old_head = head(), target = rev("other");
  const std::string ref = trim(git(repo_->dir(), {"symbolic-ref", "HEAD"}));
  write_file_atomic(repo_->dir() / ".git" / "zephol-merge",
                    "zephol-merge/1\n" + ref + "\n" + old_head + "\n" + target + "\n");
  ::testing::internal::CaptureStderr();
  repo_->write("later.md", "[[Later]]\n");
  repo_->commit("after the kill");
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("finished an interrupted merge"), std::string::npos) << told;
  EXPECT_EQ(rev("HEAD~1"), target);
  EXPECT_EQ(*read_file(repo_->dir() / "other.md"), "[[Other]]\n");
  EXPECT_EQ(git(repo_->dir(), {"show", "HEAD:other.md"}), "[[Other]]\n");
  EXPECT_FALSE(fs::exists(repo_->dir() / ".git" / "zephol-merge"));
  EXPECT_EQ(git(repo_->dir(), {"status", "--porcelain"}), "");
}

TEST_F(SpaceMergeTest, GitMergeStatesLeftBehindAreFinishedOrCleared) {
  // A `git merge` that stopped before its commit (killed, or run with --no-commit): the
  // next commit finishes it with both parents.
  git(repo_->dir(), {"merge", "--no-commit", "--no-ff", "other"});
  ASSERT_TRUE(fs::exists(repo_->dir() / ".git" / "MERGE_HEAD"));
  const std::string other = rev("other");
  repo_->write("next.md", "[[Next]]\n");
  repo_->commit("next");
  EXPECT_EQ(git(repo_->dir(), {"log", "-1", "--format=%P"}).find(other), 41u);
  EXPECT_FALSE(fs::exists(repo_->dir() / ".git" / "MERGE_HEAD"));

  // A merge commit made, its state not cleared: stale, cleared, one parent.
  write_file_atomic(repo_->dir() / ".git" / "MERGE_HEAD", other + "\n");
  repo_->write("again.md", "[[Again]]\n");
  repo_->commit("again");
  EXPECT_EQ(trim(git(repo_->dir(), {"log", "-1", "--format=%P"})).size(), 40u);
  EXPECT_FALSE(fs::exists(repo_->dir() / ".git" / "MERGE_HEAD"));
}

TEST_F(SpaceMergeTest, ConflictMarkersInADocumentAreNeverCommitted) {
  write_file_atomic(repo_->dir() / "notes.md",
                    "# Notes\n<<<<<<< HEAD\n>>city: Oslo\n=======\n>>city: Lima\n>>>>>>> origin/main\n");
  std::string error;
  try {
    repo_->commit("markers");
  } catch (const Error& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("notes.md still hold merge conflict markers"), std::string::npos) << error;
  EXPECT_EQ(git(repo_->dir(), {"log", "-1", "--format=%s"}), "base\n");
}

}  // namespace
}  // namespace zephol
