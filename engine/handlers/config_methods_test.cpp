#include <gtest/gtest.h>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/test_data_root.h"
#include "handlers/all_methods.h"
#include "util/error.h"

namespace zephol {
namespace {

using testing::data_env;

class ConfigMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_env->forget_spaces();
    data_env->forget_settings();
    register_all_methods(registry_);
  }
  ojson call(const std::string& method, const ojson& params = ojson::object()) {
    return registry_.dispatch(method, params);
  }
  std::string failure(const std::string& method, const ojson& params) {
    try {
      call(method, params);
    } catch (const Error& e) {
      return e.what();
    }
    return "(no failure)";
  }
  Registry registry_;
};

TEST_F(ConfigMethodsTest, ReadsSettingsAndIdentity) {
  EXPECT_EQ(call("config.get_active_space"), "");
  EXPECT_EQ(call("config.get_identity").dump(),
            R"({"user_id":"tester","user_name":"Test User","user_email":"tester@example.com","agent_id":"zephol/0.3"})");
  ojson settings = call("config.load");
  EXPECT_EQ(settings["agent_id"], "zephol/0.3");
  EXPECT_TRUE(settings["remotes"].is_object());
  EXPECT_EQ(settings["auto_sync"], true);
}

TEST_F(ConfigMethodsTest, SetActiveSpaceAcceptsOnlyExistingSpaces) {
  MemoryRepository::create("demo/sandbox", "", "");
  EXPECT_EQ(call("config.set_active_space", {{"space_id", "demo/sandbox"}}), "ok");
  EXPECT_EQ(call("config.get_active_space"), "demo/sandbox");

  EXPECT_EQ(failure("config.set_active_space", {{"space_id", "missing"}}),
            "Space 'missing' not found. Path: " + (paths().repos_base / "missing").string() +
                "\nRun `zephol init` first or check the space_id.");
  EXPECT_EQ(failure("config.set_active_space", ojson::object()), "'space_id'");
  EXPECT_NE(failure("config.set_active_space", ojson::array()), "(no failure)");
  EXPECT_EQ(call("config.get_active_space"), "demo/sandbox");
}

}  // namespace
}  // namespace zephol
