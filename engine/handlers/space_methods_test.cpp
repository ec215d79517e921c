/*
 * Drives the space methods through the bridge by name, as a client would, and then checks the
 * effects in git, in the config and on disk. The tests follow a space from listing and creation
 * through deletion to its branches and log. Successful replies come from call(), while failure()
 * gives the message of a refused call. Many steps depend on the active space left by the step
 * before, since creating a space activates it, so their order matters.
 */
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "core/test_data_root.h"
#include "handlers/all_methods.h"
#include "handlers/methods_test_fixture.h"
#include "handlers/space_context.h"
#include "util/error.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using testing::data_env;
using testing::git;

class SpaceMethodsTest : public testing::MethodsTest {
 protected:
  // The base fixture is set up first; the git identity then gives the commits a known author and
  // the created spaces a known owner.
  void SetUp() override {
    MethodsTest::SetUp();
    data_env->use_git_identity("Test User", "tester@example.com");
  }
  // Counts the commits reachable from HEAD. std::stoi stops at the newline that ends git's output.
  static int commit_count(const fs::path& dir) {
    return std::stoi(git(dir, {"rev-list", "--count", "HEAD"}));
  }
};

TEST_F(SpaceMethodsTest, ListShowsSpacesByManifestIdWithActiveFlag) {
  EXPECT_EQ(call("space.list"), ojson::array());  // REPOS_BASE does not exist yet
  call("space.create", {{"space_id", "demo/sandbox"}, {"name", "Sandbox"}});
  call("space.create", {{"space_id", "alpha"}});
  // A plain directory under repos_base without a space in it must not be listed.
  fs::create_directories(paths().repos_base / "not_a_space");
  // Comparing the dumped text also pins the order of the keys. "alpha" comes first although it was
  // created second, and it is active because it was created last.
  EXPECT_EQ(call("space.list").dump(),
            R"([{"space_id":"alpha","name":"alpha","is_active":true},)"
            R"({"space_id":"demo/sandbox","name":"demo/sandbox","is_active":false}])");

  // A damaged manifest marks its own entry, names the file and what is wrong, and is
  // left as it is; the other spaces are listed as before, and the space still works.
  const fs::path manifest = paths().repos_base / "alpha/.zcp/manifest.json";
  // The brace is column 1 and the "o" where a key should start is column 2, which is the position
  // the error below reports.
  write_file_atomic(manifest, "{oops");
  ojson list = call("space.list");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].dump(), R"({"space_id":"demo/sandbox","name":"demo/sandbox","is_active":false})");
  EXPECT_EQ(list[0]["space_id"], "alpha");
  EXPECT_EQ(list[0]["is_active"], true);
  // rfind with position 0 returns 0 just when the text starts with the prefix, so the JSON
  // library's own wording after it is not pinned.
  EXPECT_EQ(list[0]["error"].get<std::string>().rfind(
                manifest.string() + " is not valid JSON (parse error at line 1, column 2: ", 0),
            0u)
      << list[0]["error"];
  // Committing does not need a readable manifest; the reply carries an abbreviated sha of 8
  // characters.
  ojson commit = call("space.commit", {{"space_id", "alpha"}, {"subject", "s"}, {"body", "[[A]]"}});
  EXPECT_EQ(commit["sha"].get<std::string>().size(), 8u);
  // Creating over the damaged space has to fail, as a new manifest would overwrite the damaged
  // one. The last check confirms that its bytes are unchanged.
  EXPECT_EQ(failure("space.create", {{"space_id", "alpha"}}).rfind(
                "Cannot create space 'alpha': " + manifest.string() + " is not valid JSON", 0),
            0u);
  EXPECT_EQ(*read_file(manifest), "{oops");
}

TEST_F(SpaceMethodsTest, CreateMakesTheSpaceActiveAndRefusesADirectoryOfAnotherSpace) {
  ojson r = call("space.create", {{"space_id", "demo/sandbox"}});
  EXPECT_EQ(r["space_id"], "demo/sandbox");
  EXPECT_EQ(r["path"], (paths().repos_base / "demo_sandbox").string());
  EXPECT_EQ(get_active_space(), "demo/sandbox");
  // The owner equals the local part of the e-mail address configured in SetUp.
  EXPECT_EQ(MemoryRepository::open("demo/sandbox").manifest()["owner"], "tester");

  // Same id again: allowed, adds a creation commit.
  call("space.create", {{"space_id", "demo/sandbox"}});
  EXPECT_EQ(commit_count(paths().repos_base / "demo_sandbox"), 2);

  // "demo.sandbox" shares the directory but is another space.
  std::string refusal = failure("space.create", {{"space_id", "demo.sandbox"}});
  // Slash and dot both become an underscore in the directory name, so the manifest's id, not the
  // path, decides which space lives there. The refusal must leave the commits and the active space
  // alone.
  EXPECT_NE(refusal.find("already holds the space 'demo/sandbox'"), std::string::npos) << refusal;
  EXPECT_EQ(commit_count(paths().repos_base / "demo_sandbox"), 2);
  EXPECT_EQ(get_active_space(), "demo/sandbox");

  // A missing required parameter fails in param_string with just its quoted name, whereas a blank
  // one gets as far as the id check.
  EXPECT_EQ(failure("space.create", ojson::object()), "'space_id'");
  EXPECT_NE(failure("space.create", {{"space_id", "  "}}).find("Invalid space id"), std::string::npos);
  // The id and name go into the creating commit's subject and header.
  EXPECT_EQ(failure("space.create", {{"space_id", "x\nZCP-Author: eve"}}), "space_id must be a single line");
  // The explicit length of 3 keeps the NUL inside the string; built from the bare literal it would
  // end after "a" and pass the check.
  EXPECT_EQ(failure("space.create", {{"space_id", "x"}, {"name", std::string("a\0b", 3)}}),
            "name must not contain control characters");
  EXPECT_FALSE(fs::exists(paths().repos_base / "x"));
}

TEST_F(SpaceMethodsTest, BootstrapIdentityCreatesOnceThenOnlyActivates) {
  // The trailing space and the capital are dropped on the way to the id "ann/me", whose directory
  // is "ann_me".
  set_user_identity("Ann ", "", "", "");
  ojson first = call("space.bootstrap_identity");
  EXPECT_EQ(first["space_id"], "ann/me");
  EXPECT_EQ(first["path"], (paths().repos_base / "ann_me").string());
  EXPECT_EQ(first["created"], true);
  auto log = MemoryRepository::open("ann/me").log();
  // Two commits, newest first: the bootstrap commit at index 0 and the space's creation at index
  // 1.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].subject, "_bootstrap identity space");
  EXPECT_EQ(log[0].body, "[[_space]]\n>>mode: identity");
  EXPECT_EQ(log[0].header("ZCP-Type"), "progress_update");
  // The bootstrap text lives in the commit message alone; the tree holds nothing but the manifest.
  EXPECT_EQ(git(paths().repos_base / "ann_me", {"ls-tree", "-r", "--name-only", "HEAD"}),
            ".zcp/manifest.json\n");

  // Moves the active id away so that the second bootstrap has something to restore. It must do so
  // without adding a commit.
  set_active_space("elsewhere");
  ojson second = call("space.bootstrap_identity");
  EXPECT_EQ(second["created"], false);
  EXPECT_EQ(get_active_space(), "ann/me");
  EXPECT_EQ(commit_count(paths().repos_base / "ann_me"), 2);
}

TEST_F(SpaceMethodsTest, DeleteRefusesBeforeChangingAnything) {
  call("space.create", {{"space_id", "demo/sandbox"}, {"name", "My Sandbox"}});
  struct Case {
    ojson params;
    std::string message;
  };
  // One refusal per row: no id, a blank confirmation, an unknown space, and a confirmation that is
  // just part of the name. "Sandbox" against "My Sandbox" shows that the whole name or id has to
  // match.
  const Case cases[] = {
      {{{"confirm_name", "x"}}, "space_id is required"},
      {{{"space_id", "demo/sandbox"}, {"confirm_name", "  "}},
       "confirm_name is required (type-name-to-confirm guard)"},
      {{{"space_id", "nope"}, {"confirm_name", "nope"}}, "Space 'nope' not found on disk"},
      {{{"space_id", "demo/sandbox"}, {"confirm_name", "Sandbox"}},
       "confirm_name 'Sandbox' does not match Space name 'My Sandbox' or id 'demo/sandbox' — "
       "refusing delete."},
  };
  for (const auto& c : cases) EXPECT_EQ(failure("space.delete", c.params), c.message);
  EXPECT_TRUE(holds_space(paths().repos_base / "demo_sandbox"));
  // Not even the trash directory may be created by a refused delete.
  EXPECT_FALSE(fs::exists(paths().trash_base));
}

TEST_F(SpaceMethodsTest, DeleteMovesToTrashAndPicksTheNextActiveSpace) {
  // Created out of alphabetical order, so that picking "b" afterwards shows a choice by name and
  // not by creation order.
  for (const char* id : {"a", "c", "b"}) call("space.create", {{"space_id", id}});
  set_active_space("a");
  fs::create_directories(paths().index_dir);
  // A stand-alone index file for "a", written by hand so that its removal along with the space can
  // be checked.
  write_file_atomic(index_file_for("a"), "index");
  std::vector<std::string> forgotten;
  on_space_deleted([&](const std::string& id) { forgotten.push_back(id); });

  // Matches the id after trimming; "a" is active, so "b" (first remaining by name) follows.
  ojson r = call("space.delete", {{"space_id", " a "}, {"confirm_name", " a\t"}});
  EXPECT_EQ(r["deleted_space_id"], "a");
  EXPECT_EQ(r["new_active_space"], "b");
  EXPECT_EQ(get_active_space(), "b");
  fs::path trash = r["trash_path"].get<std::string>();
  EXPECT_EQ(trash.parent_path(), paths().trash_base);
  EXPECT_EQ(trash.filename().string().substr(0, 2), "a-");
  // Two characters for "a-" and 16 for the stamp: 8 date digits, "T", 6 time digits and "Z".
  EXPECT_EQ(trash.filename().string().size(), 2u + 16u);  // a-YYYYMMDDTHHMMSSZ
  EXPECT_TRUE(fs::exists(trash / ".git"));
  EXPECT_FALSE(fs::exists(paths().repos_base / "a"));
  EXPECT_FALSE(fs::exists(index_file_for("a")));
  EXPECT_EQ(forgotten, std::vector<std::string>{"a"});

  // Not the active space: the active space stays and the result says so.
  ojson r2 = call("space.delete", {{"space_id", "c"}, {"confirm_name", "c"}});
  EXPECT_EQ(r2["new_active_space"], "");
  EXPECT_EQ(get_active_space(), "b");

  // The same space deleted twice in a row never lands on an earlier trash entry.
  call("space.create", {{"space_id", "c"}});
  // The stamp has a resolution of one second, so two deletions of "c" within the same second would
  // share a name unless delete_space makes them differ.
  ojson r3 = call("space.delete", {{"space_id", "c"}, {"confirm_name", "c"}});
  EXPECT_NE(r3["trash_path"], r2["trash_path"]);
  EXPECT_TRUE(fs::exists(fs::path(r2["trash_path"].get<std::string>()) / ".git"));
  EXPECT_TRUE(fs::exists(fs::path(r3["trash_path"].get<std::string>()) / ".git"));

  // The last space gone: no active space remains.
  ojson r4 = call("space.delete", {{"space_id", "b"}, {"confirm_name", "b"}});
  EXPECT_EQ(r4["new_active_space"], "");
  // An empty new_active_space also means "unchanged", as for "c" above, so the stored config is
  // checked to tell the two apart.
  EXPECT_EQ(load_config()["active_space_id"], "");
}

TEST_F(SpaceMethodsTest, HeadIsEmptyForMissingOrEmptySpaces) {
  EXPECT_EQ(failure("space.head", ojson::object()), "No active space. Run 'zephol init' first.");
  EXPECT_EQ(call("space.head", {{"space_id", "missing"}})["head_sha"], "");
  fs::create_directories(paths().repos_base / "empty");
  // A repository straight after git init has a HEAD that points to no commit yet.
  git(paths().repos_base / "empty", {"init", "-q"});
  EXPECT_EQ(call("space.head", {{"space_id", "empty"}})["head_sha"], "");

  call("space.create", {{"space_id", "s"}});
  std::string head = git(paths().repos_base / "s", {"rev-parse", "HEAD"});
  // git ends its output with a newline, which is added here to match. The comparison also shows
  // that head_sha is the full hash, not the 8-character form.
  EXPECT_EQ(call("space.head")["head_sha"].get<std::string>() + "\n", head);  // active space
}

TEST_F(SpaceMethodsTest, BranchesCheckoutMergeAndLog) {
  call("space.create", {{"space_id", "s"}});
  // Read from the space instead of assumed, because git's initial branch name depends on its
  // configuration.
  std::string main_branch = call("space.branches")["current"];

  EXPECT_EQ(failure("space.checkout", {{"branch", " "}}), "branch is required");
  EXPECT_EQ(failure("space.merge", ojson::object()), "from_branch is required");
  ojson missing = call("space.checkout", {{"branch", "feature"}, {"create", false}});
  // The reply names the branch that is still checked out, not the one asked for.
  EXPECT_EQ(missing.dump(), R"({"branch":")" + main_branch + R"(","message":"Branch not found: feature"})");
  ojson created = call("space.checkout", {{"branch", " feature "}});
  EXPECT_EQ(created["branch"], "feature");
  EXPECT_EQ(created["message"], "Created and switched to branch: feature");

  // This handle stays open while the bridge calls switch branches through handles of their own.
  // Its writes and commits go to whichever branch is checked out at that moment.
  MemoryRepository repo = MemoryRepository::open("s");
  repo.write("f.md", "one");
  repo.commit("on feature");
  call("space.checkout", {{"branch", main_branch}});
  // The common ancestor has no f.md, so adding it with different text on both branches cannot be
  // merged automatically.
  repo.write("f.md", "two");
  repo.commit("on main");
  ojson conflict = call("space.merge", {{"from_branch", "feature"}});
  EXPECT_EQ(conflict["branch"], main_branch);
  EXPECT_EQ(conflict["message"], "Conflict detected — merge aborted, the space is unchanged: f.md");
  EXPECT_EQ(conflict["conflicts"], ojson::array({"f.md"}));
  // The file still has the text from main, with no conflict markers in it.
  EXPECT_EQ(*repo.read("f.md"), "two");
  EXPECT_EQ(call("space.merge", {{"from_branch", "ghost"}})["message"], "Branch not found: ghost");

  ojson branches = call("space.branches");
  EXPECT_EQ(branches["branches"].dump(), R"(["feature",")" + main_branch + R"("])");

  ojson log = call("space.log", {{"limit", 2}});
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["subject"], "on main");
  std::vector<std::string> keys;
  for (auto& [k, v] : log[0].items()) keys.push_back(k);
  // The vector comparison pins the order of the keys as well as the set, so adding or moving a
  // field in to_json breaks this test.
  EXPECT_EQ(keys, (std::vector<std::string>{"sha", "subject", "body", "headers", "time", "parents",
                                            "author_name", "author_email"}));
  // The two are the creating commit and "on main"; "on feature" is not reachable from the current
  // branch.
  EXPECT_EQ(call("space.log").size(), 2u);  // the conflicting merge made no commit
  // Unlike space.head, the log opens the space, so a missing one is a failure.
  EXPECT_NE(failure("space.log", {{"space_id", "missing"}}).find("Space 'missing' not found"),
            std::string::npos);
}

TEST_F(SpaceMethodsTest, BranchCreateLeavesHeadAlone) {
  call("space.create", {{"space_id", "s"}});
  fs::path dir = paths().repos_base / "s";
  std::string first = git(dir, {"rev-parse", "HEAD"});
  // Moves HEAD past the first commit; otherwise "old" would point to the same commit with or
  // without at_sha.
  MemoryRepository::open("s").commit("second");

  EXPECT_EQ(failure("space.branch_create", {{"name", ""}}), "name is required");
  EXPECT_EQ(call("space.branch_create", {{"name", "old"}, {"at_sha", first.substr(0, 8)}}).dump(),
            R"({"branch":"old","created":true})");
  // Both sides are raw git output with the trailing newline. The 8-character prefix has resolved
  // to the full first commit.
  EXPECT_EQ(git(dir, {"rev-parse", "old"}), first);
  // The existing name is answered before at_sha matters, so "garbage" goes unnoticed here, while
  // with the new name below it fails.
  EXPECT_EQ(call("space.branch_create", {{"name", "old"}, {"at_sha", "garbage"}}).dump(),
            R"({"branch":"old","created":false,"message":"already exists"})");
  EXPECT_NE(failure("space.branch_create", {{"name", "x"}, {"at_sha", "garbage"}}), "(no failure)");
  EXPECT_NE(call("space.branches")["current"], "old");
}

}  // namespace
}  // namespace zephol
