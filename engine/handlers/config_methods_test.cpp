/*
 * Drives the config methods through the full registry and checks both the answers and what stays
 * in the settings afterwards. Each test starts with spaces and settings forgotten, so the first
 * identity read is the one the test environment supplies. After a run of refused calls the same
 * setting is read again, which shows that a failure changes nothing.
 */
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/test_data_root.h"
#include "handlers/all_methods.h"
#include "handlers/methods_test_fixture.h"
#include "util/error.h"

namespace zephol {
namespace {

using testing::data_env;

class ConfigMethodsTest : public testing::MethodsTest {};

TEST_F(ConfigMethodsTest, ReadsSettingsAndIdentity) {
  EXPECT_EQ(call("config.get_active_space"), "");
  EXPECT_EQ(call("config.get_identity").dump(),
            R"({"user_id":"tester","user_name":"Test User","user_email":"tester@example.com","agent_id":"zephol/0.3"})");
  ojson settings = call("config.load");
  EXPECT_EQ(settings["agent_id"], "zephol/0.3");
  EXPECT_TRUE(settings["remotes"].is_object());
  EXPECT_EQ(settings["auto_sync"], true);
}

TEST_F(ConfigMethodsTest, SetIdentityNamesTheAuthorOfLaterCommits) {
  ojson who = call("config.set_identity", {{"user_name", "  김민아 "}});
  EXPECT_EQ(who["user_name"], "김민아");
  EXPECT_EQ(who["user_email"], "tester@example.com");  // an empty part keeps its value
  // The commit is given no author, so the name in the log can only come from the identity saved
  // above.
  MemoryRepository repo = MemoryRepository::create("named", "", "");
  repo.write("a.md", "[[A]]\n");
  repo.commit("a");
  EXPECT_EQ(repo.log(1)[0].author_name, "김민아");

  EXPECT_EQ(failure("config.set_identity", ojson::object()), "user_name or user_email is required");
  EXPECT_EQ(failure("config.set_identity", {{"user_name", "Ann\nZCP-Type: forged"}}),
            "user_name must not contain line breaks, \"[[\", \"]]\" or \">>\"");
  // 201 ASCII letters are one over the limit of 200, which the handler counts in UTF-8 characters
  // rather than bytes.
  EXPECT_EQ(failure("config.set_identity", {{"user_name", std::string(201, 'a')}}),
            "user_name must be 200 characters or less");
  EXPECT_EQ(call("config.get_identity")["user_name"], "김민아");
}

TEST_F(ConfigMethodsTest, SetActiveSpaceAcceptsOnlyExistingSpaces) {
  MemoryRepository::create("demo/sandbox", "", "");
  EXPECT_EQ(call("config.set_active_space", {{"space_id", "demo/sandbox"}}), "ok");
  EXPECT_EQ(call("config.get_active_space"), "demo/sandbox");

  EXPECT_EQ(failure("config.set_active_space", {{"space_id", "missing"}}),
            "Space 'missing' not found. Path: " + (paths().repos_base / "missing").string() +
                "\nRun `zephol init` first or check the space_id.");
  EXPECT_EQ(failure("config.set_active_space", ojson::object()), "'space_id'");
  // Only the fact of a refusal is checked here, not its text; failure() catches zephol::Error
  // alone, so another exception type would fail the test.
  EXPECT_NE(failure("config.set_active_space", ojson::array()), "(no failure)");
  EXPECT_EQ(call("config.get_active_space"), "demo/sandbox");
}

}  // namespace
}  // namespace zephol
