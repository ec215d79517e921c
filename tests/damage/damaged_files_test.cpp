// The real engine (bridge) on a data root with one damaged file at a time, each made the
// way it happens: a hand edit leaving bytes that are not UTF-8, a HEAD naming a branch
// that is gone, an index cut short, a proposal queue cut short. Every request runs in a
// fresh engine process, as after a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "support/testutil.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;

// SetUp makes the space `team` with an undamaged engine. Each test then changes one file directly
// on disk and looks at the next answer, at `err_` and at the repository through git.
class DamagedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    env_ = testing::engine_env(root_.path());
    ojson created = call("space.create", {{"space_id", "team"}, {"name", "Team"}});
    ASSERT_TRUE(created.contains("result")) << created.dump();
    space_ = created["result"]["path"].get<std::string>();
  }

  // One request through a fresh bridge; its answer. The engine's standard error is kept
  // in `err_`.
  ojson call(const std::string& method, ojson params) {
    // Fills in the space only when the caller gave none, so SetUp can pass its own `space_id`.
    // `params` is a copy, so the caller's object stays as it was.
    if (!params.contains("space_id")) params["space_id"] = "team";
    return testing::bridge_once(env_, method, params, &err_);
  }
  // Gives an empty string for an answer without an error, so a search for the expected message
  // fails the test there.
  static std::string error_of(const ojson& answer) {
    return answer.contains("error") ? answer["error"].value("message", std::string()) : "";
  }
  std::string git(const std::vector<std::string>& args) { return testing::git(space_, args); }
  static size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes one character after each match's start, so overlapping matches count too:
    // "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  testing::TempDir root_;
  testing::EngineEnv env_;
  fs::path space_;
  std::string err_;
};

TEST_F(DamagedFiles, UndecodableBytesKeepEveryEntityAndAreNamedOnce) {
  // The byte 0xFF never occurs in valid UTF-8, so this line cannot be decoded as it stands.
  write_file_atomic(space_ / "_registry" / "edits.md", "[[Ann]]\n>>role: lead \xff\n");
  ojson committed = call("space.commit", {{"subject", "bob"}, {"body", "[[Bob]] joined [[Ann]]"}});
  ASSERT_TRUE(committed.contains("result")) << committed.dump();

  ojson graph = call("graph.data", ojson::object());
  ASSERT_TRUE(graph.contains("result")) << graph.dump();
  std::vector<std::string> labels;
  for (const auto& node : graph["result"]["nodes"]) labels.push_back(node["label"]);
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"Ann", "Bob"}));
  // The one bad byte is read as one U+FFFD, and the rest of the value survives.
  EXPECT_EQ(graph["result"]["entity_fields"]["ann"]["role"], "lead \uFFFD");
  // `err_` holds the output of the graph.data run here, so the note must appear once in that
  // single run.
  EXPECT_EQ(count(err_, "document _registry/edits.md of " + space_.string() +
                            " holds bytes that are not UTF-8"), 1u)
      << err_;
  // The user's file keeps its bytes; only the reading replaces them.
  EXPECT_NE(read_file(space_ / "_registry" / "edits.md")->find("lead \xff"), std::string::npos);
}

TEST_F(DamagedFiles, HeadNamingAMissingBranchRefusesTheWrite) {
  // Read before HEAD is repointed, because afterwards HEAD no longer tells the original branch
  // name, which the last check needs.
  const std::string branch = trim(git({"symbolic-ref", "--short", "HEAD"}));
  // git accepts a target that does not exist. A commit made in this state would have no parent and
  // would start a separate history on `lost`.
  git({"symbolic-ref", "HEAD", "refs/heads/lost"});
  ojson refused = call("space.commit", {{"subject", "would fork"}, {"body", "[[X]]"}});
  EXPECT_NE(error_of(refused).find("HEAD names the branch 'lost', which does not exist"),
            std::string::npos) << refused.dump();
  // The one commit is from the space's creation; the refused write must add neither a commit nor,
  // as checked next, a branch.
  EXPECT_EQ(git({"rev-list", "--all", "--count"}), "1\n");
  EXPECT_EQ(git({"for-each-ref", "--format=%(refname)"}), "refs/heads/" + branch + "\n");
}

TEST_F(DamagedFiles, IndexCutShortIsRebuiltAndTheCommitGoesThrough) {
  const fs::path index = space_ / ".git" / "index";
  std::string whole = *read_file(index);
  // Half the file still has its beginning but lacks later entries and the checksum git keeps at
  // the end.
  write_file_atomic(index, whole.substr(0, whole.size() / 2));
  ojson committed = call("space.commit", {{"subject", "after"}, {"body", "[[Cy]]"}});
  ASSERT_TRUE(committed.contains("result")) << committed.dump();
  EXPECT_NE(err_.find("the index of space 'team' could not be read"), std::string::npos) << err_;
  // The manifest must still be in the tree: a commit built from an index restarted as empty would
  // have dropped it.
  EXPECT_EQ(git({"ls-tree", "-r", "--name-only", "HEAD"}), ".zcp/manifest.json\n_registry/edits.md\n");
  // Empty output means that HEAD, the index and the working tree agree and nothing is left
  // untracked.
  EXPECT_EQ(git({"status", "--porcelain", "--untracked-files=all"}), "");
  // The next write reads the rebuilt index without any note.
  ojson next = call("space.commit", {{"subject", "next"}, {"body", "[[Dee]]"}});
  ASSERT_TRUE(next.contains("result")) << next.dump();
  EXPECT_EQ(err_.find("could not be read"), std::string::npos) << err_;
  // Three commits: the space's creation, "after" and "next".
  EXPECT_EQ(git({"rev-list", "--count", "HEAD"}), "3\n");
}

TEST_F(DamagedFiles, QueueCutShortIsMovedAsideAndNamed) {
  ojson first = call("crystallization.propose", {{"type", "note"}, {"title", "Kept capture"}});
  ASSERT_TRUE(first.contains("result")) << first.dump();
  const fs::path pending = root_.path() / ".zephol" / "pending";  // under HOME
  fs::path queue;
  // Finds the queue by its extension, so the test does not depend on its name.
  for (const auto& e : fs::directory_iterator(pending))
    if (e.path().extension() == ".json") queue = e.path();
  ASSERT_FALSE(queue.empty());
  std::string whole = *read_file(queue);
  // Losing the last five bytes takes the end off the JSON. `cut` is kept to compare with the file
  // moved aside.
  const std::string cut = whole.substr(0, whole.size() - 5);
  write_file_atomic(queue, cut);

  ojson listed = call("crystallization.list", ojson::object());
  EXPECT_NE(error_of(listed).find("The proposal queue " + queue.string() + " cannot be read"),
            std::string::npos) << listed.dump();
  EXPECT_NE(err_.find("[sidecar] proposal queue " + queue.string()), std::string::npos) << err_;
  ojson fresh = call("crystallization.propose", {{"type", "note"}, {"title", "New capture"}});
  ASSERT_TRUE(fresh.contains("result")) << fresh.dump();
  listed = call("crystallization.list", ojson::object());
  // The count is 1 because the new queue holds just "New capture"; the earlier proposal stays in
  // the file moved aside.
  ASSERT_EQ(listed["result"]["count"], 1) << listed.dump();
  std::vector<std::string> damaged;
  for (const auto& e : fs::directory_iterator(pending))
    if (e.path().filename().string().rfind(queue.filename().string() + ".damaged-", 0) == 0)
      damaged.push_back(*read_file(e.path()));
  // Exactly one file was moved aside, with the cut bytes unchanged, and the later calls added no
  // second one.
  EXPECT_EQ(damaged, std::vector<std::string>{cut});
}

}  // namespace
}  // namespace zephol
