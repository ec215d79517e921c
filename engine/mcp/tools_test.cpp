// The MCP tools' dispatch: space ids as the app shows them, arguments of the wrong JSON
// type, and a write over a document that cannot be read.
#include "mcp/tools.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/test_data_root.h"
#include "support/testutil.h"
#include "util/fs.h"

namespace zephol::mcp {
namespace {

namespace fs = std::filesystem;
using zephol::testing::data_env;

// Runs one call through call_tool, so a test sees the same space choice and the same "[ERROR] ..."
// wording as a client. The session behind call_tool is one static object, so a checkout made here
// lasts beyond the call and beyond the test that made it.
std::string tool(const std::string& name, ojson arguments = ojson::object()) {
  ToolCall call;
  call.name = name;
  call.arguments = std::move(arguments);
  // call_tool invokes progress before the handler of a tool that reports it, so the call needs
  // something callable here even though the notices are dropped.
  call.progress = [](double, std::optional<double>, const std::string&) {};
  return call_tool(call);
}

class McpToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_env->forget_spaces();
    data_env->forget_settings();
    // The manifest's id holds a "/"; its directory is ann_me.
    MemoryRepository::create("ann/me", "Ann", "ann");
    // Every test starts with ann/me as the active space, which call_tool falls back on when a call
    // has neither a space_id nor a checkout.
    set_active_space("ann/me");
  }
};

// `spaces`, `checkout` and `status` name a space by the id the app shows (the manifest's,
// "ann/me"), accept its directory name ("ann_me") too, and mark it right.
TEST_F(McpToolsTest, SpaceIdsAreTheOnesTheAppShowsInEitherForm) {
  MemoryRepository::create("plain", "plain", "ann");
  // Set again after the second create, so that the "(active in app)" mark expected below does not
  // depend on what create does to the active space.
  set_active_space("ann/me");
  // No "checked out" mark is expected yet, so this listing needs a session in which no checkout
  // has been made.
  EXPECT_EQ(tool("spaces"),
            "Local Spaces:\n  ann/me  (active in app)\n  plain\n\n"
            "Use checkout(space) to read/write one of these for this session.");

  // rfind(prefix, 0) can match at position 0 alone, so comparing it with 0 is a "starts with"
  // check. The directory name goes in and the manifest's id comes out.
  EXPECT_EQ(tool("checkout", {{"space", "ann_me"}}).rfind("[checked out] ◈ ann/me", 0), 0u);
  EXPECT_NE(tool("spaces").find("  ann/me  (active in app, checked out)\n"), std::string::npos);
  EXPECT_EQ(tool("checkout", {{"space", "ann/me"}}).rfind("[checked out] ◈ ann/me", 0), 0u);
  // "ann-me" is neither the manifest's id nor the directory name, so it must be refused rather
  // than matched loosely.
  EXPECT_EQ(tool("checkout", {{"space", "ann-me"}}),
            "[ERROR] no Space named 'ann-me'. Available: ann/me, plain");

  // The directory name passes through canonical_space_id in call_tool before the handler runs, so
  // the answer carries "ann/me".
  EXPECT_NE(tool("status", {{"space_id", "ann_me"}}).find("\"space_id\":\"ann/me\""), std::string::npos);
  const std::string committed =
      tool("commit", {{"space_id", "ann_me"}, {"entity", "Kettle"}, {"type", "tool"}, {"body", "Boils water."}});
  EXPECT_EQ(committed.rfind("[committed] ", 0), 0u) << committed;
  EXPECT_NE(committed.find(" · space: ann/me\n"), std::string::npos) << committed;
  // Leaves the shared session on another space than ann/me. The tests below name their space in
  // each call that works on one, and call_tool takes space_id before a checkout.
  tool("checkout", {{"space", "plain"}});
}

// A wrong JSON type fails naming the argument, and nothing is written or filed.
TEST_F(McpToolsTest, WrongArgumentTypesFailNamingTheArgumentAndWriteNothing) {
  MemoryRepository repo = MemoryRepository::open("ann/me");
  // The head before the calls; comparing it after the loop shows that none of them committed.
  const std::string head = repo.head_commit_id();
  struct Case {
    std::string tool;
    ojson args;  // would write (or read) with a valid value in `key`
    std::string key;
    std::string kind;
  };
  // Valid as it stands, so the one wrong value put in below is the reason for a refusal.
  const ojson commit = {{"space_id", "ann/me"}, {"entity", "Kettle"}, {"type", "tool"}, {"body", "b"}};
  const std::vector<Case> cases = {
      {"commit", commit, "space_id", "text"},
      {"commit", commit, "entity", "text"},
      {"commit", commit, "type", "text"},
      {"commit", commit, "body", "text"},
      {"commit", commit, "endeavor", "text"},
      {"commit", commit, "fields", "an object"},
      {"commit", commit, "parents", "an array"},
      {"rename", {{"space_id", "ann/me"}, {"entity", "Kettle"}, {"to", "Pot"}}, "entity", "text"},
      {"rename", {{"space_id", "ann/me"}, {"entity", "Kettle"}, {"to", "Pot"}}, "to", "text"},
      {"checkout", {{"space", "ann/me"}}, "space", "text"},
      {"sync", {{"space_id", "ann/me"}, {"mode", "pull"}}, "mode", "text"},
      {"find", {{"space_id", "ann/me"}, {"query", "kettle"}}, "k", "a number"},
      {"recall_why", {{"space_id", "ann/me"}, {"entity", "kettle"}}, "depth", "a number"},
      {"query", {{"space_id", "ann/me"}}, "limit", "a number"},
  };
  // The near misses matter most: the lists below hold JSON text where an object is wanted, one
  // object where an array of them is wanted, and "5" where a number is wanted. Converting such
  // values silently would fail the test.
  const std::vector<ojson> wrong_text = {12, true, ojson{{"a", 1}}, ojson::array({"x"})};
  const std::vector<ojson> wrong_object = {"{\"k\":\"v\"}", 12, ojson::array()};
  const std::vector<ojson> wrong_array = {"closes Kettle", 12, ojson{{"role", "closes"}}};
  const std::vector<ojson> wrong_number = {"5", false, ojson::object()};
  for (const Case& c : cases) {
    // Any kind other than the three named here gets wrong_number, so a new kind needs its own
    // branch.
    const auto& values = c.kind == "text"       ? wrong_text
                         : c.kind == "an object" ? wrong_object
                         : c.kind == "an array"  ? wrong_array
                                                 : wrong_number;
    for (const ojson& value : values) {
      ojson args = c.args;
      // Replaces the valid value, or adds the argument where the base call lacks it, as with
      // endeavor, fields, parents, k, depth and limit.
      args[c.key] = value;
      const std::string answer = tool(c.tool, args);
      EXPECT_EQ(answer.rfind("[ERROR] ", 0), 0u) << c.tool << " " << c.key << "=" << value.dump() << ": " << answer;
      EXPECT_NE(answer.find("'" + c.key + "' must be " + c.kind + ", not "), std::string::npos)
          << c.tool << " " << c.key << "=" << value.dump() << ": " << answer;
    }
  }
  EXPECT_EQ(repo.head_commit_id(), head);
  EXPECT_FALSE(repo.read("_mcp/inbox.md").has_value());
  EXPECT_FALSE(fs::exists(paths().pending_dir)) << "a refused commit was filed as a proposal";
}

// The AI inbox that exists but cannot be read is never replaced by a fresh seed.
TEST_F(McpToolsTest, UnreadableInboxFailsTheCommitAndIsKept) {
  const ojson args = {{"space_id", "ann/me"}, {"entity", "Kettle"}, {"type", "tool"}, {"body", "b"}};
  // This first commit must succeed, since it creates the inbox file that the rest of the test
  // locks.
  ASSERT_EQ(tool("commit", args).rfind("[committed] ", 0), 0u);
  MemoryRepository repo = MemoryRepository::open("ann/me");
  const fs::path inbox = repo.dir() / "_mcp" / "inbox.md";
  const std::string before = *read_file(inbox);
  const std::string head = repo.head_commit_id();
  fs::permissions(inbox, fs::perms::none);
  std::string answer;
  {
    // The guard lasts for this block only, so it is gone before the permissions are restored.
    zephol::testing::ObeyFilePermissions obey;
    answer = tool("commit", {{"space_id", "ann/me"}, {"entity", "Teapot"}, {"type", "tool"}, {"body", "b"}});
  }
  // Restored before the checks, because the comparison with the earlier content has to read the
  // file again.
  fs::permissions(inbox, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(answer.rfind("[ERROR] ", 0), 0u) << answer;
  EXPECT_NE(answer.find("Cannot read " + inbox.string()), std::string::npos) << answer;
  EXPECT_EQ(*read_file(inbox), before);
  EXPECT_EQ(repo.head_commit_id(), head);
}

}  // namespace
}  // namespace zephol::mcp
