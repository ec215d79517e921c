// The connection bridge methods against a temporary home folder.
#include <gtest/gtest.h>

#include "core/test_data_root.h"
#include "handlers/all_methods.h"
#include "util/error.h"
#include "util/fs.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using testing::data_env;

class ConnectMethodsTest : public ::testing::Test {
 protected:
  // PATH belongs to the whole process, so it is changed here and put back in TearDown; otherwise
  // later tests in the same program would find no commands.
  void SetUp() override {
    // getenv may return null, which a std::string cannot be built from. The value is copied
    // because the setenv below may invalidate the pointer.
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::path bin = data_env->scratch() / "empty-bin";
    fs::create_directories(bin);
    setenv("PATH", bin.c_str(), 1);  // no AI tool programs
    // A Cursor config written by another test would make the tool look set up already, so the
    // result would depend on test order.
    fs::remove_all(data_env->home() / ".cursor");
    register_all_methods(registry_);
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }
  ojson call(const std::string& method, const ojson& params = ojson::object()) {
    return registry_.dispatch(method, params);
  }
  // Returns the error text, or a marker when the call succeeds. Exceptions other than
  // zephol::Error pass through and fail the test.
  std::string failure(const std::string& method, const ojson& params) {
    try {
      call(method, params);
    } catch (const Error& e) {
      return e.what();
    }
    return "(no failure)";
  }
  Registry registry_;
  std::string saved_path_;
};

TEST_F(ConnectMethodsTest, InjectThenStatusThroughTheBridge) {
  fs::path path = data_env->home() / ".cursor/mcp.json";
  // The file starts with a foreign server entry, which must survive the injection next to the new
  // one.
  write_file_atomic(path, R"({"mcpServers": {"other": {"command": "/x"}}})");
  std::string message = call("connect.inject", {{"tool_name", "cursor"}}).get<std::string>();
  // rfind with position 0 can match only at the start, so this is a prefix check: 0 on a match,
  // npos otherwise.
  EXPECT_EQ(message.rfind("[OK] cursor configured!\n  Config file: " + path.string(), 0), 0u)
      << message;
  ojson doc = ojson::parse(*read_file(path));
  EXPECT_TRUE(doc["mcpServers"].contains("other"));
  EXPECT_EQ(doc["mcpServers"]["zephol"]["args"], (ojson{"serve"}));

  // The development command line names this very program, which exists.
  EXPECT_EQ(call("connect.status", {{"tool_name", "cursor"}}),
            (ojson{{"tool_name", "cursor"},
                   {"connected", true},
                   {"stale", false},
                   {"config_path", path.string()}}));

  // With no programs on PATH the claude command cannot be found; that is reported as a normal
  // answer, not thrown as an Error.
  std::string claude = call("connect.inject", {{"tool_name", "claude-code"}}).get<std::string>();
  EXPECT_EQ(claude.rfind("[!] claude CLI not found.\n", 0), 0u);
}

TEST_F(ConnectMethodsTest, DetectAllAndRefusals) {
  ojson tools = call("connect.detect_all")["tools"];
  ASSERT_EQ(tools.size(), 6u);
  EXPECT_EQ(tools[0]["tool_name"], "claude-desktop");
  EXPECT_EQ(tools[0]["installed"], false);
  EXPECT_EQ(tools[4]["tool_name"], "vscode");
  // Null is a third answer beside true and false, so a caller must not read this field as a plain
  // bool.
  EXPECT_EQ(tools[5]["connected"], nullptr);
  const ojson server = call("connect.detect_all")["server"];
  EXPECT_FALSE(server["program"].get<std::string>().empty());
  EXPECT_EQ(server["args"], ojson::array({"serve"}));

  EXPECT_EQ(failure("connect.inject", {{"tool_name", "chatgpt"}}), "Unsupported tool: chatgpt");
  EXPECT_EQ(failure("connect.status", {{"tool_name", "zed"}}), "Unsupported tool: zed");
  EXPECT_EQ(failure("connect.inject", ojson::object()), "'tool_name'");
}

}  // namespace
}  // namespace zephol
