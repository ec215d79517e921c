// The desktop commands where no session bus runs: no credential store (sign-in says so
// and sends nothing), and "Show in folder" falls back to xdg-open (a stand-in on PATH
// records what it was given).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/cloud_commands.h"
#include "app/commands.h"
#include "app/show_in_folder.h"
#include "cloud/workspace_client.h"
#include "cloud/workspace_service_standin.h"
#include "support/testutil.h"
#include "util/fs.h"

namespace zephol::shell {
namespace {

namespace fs = std::filesystem;

// Before anything opens the bus: nothing listens at this address.
const bool kNoBus = [] {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zephol-test-bus", 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  return true;
}();

TEST(WithoutCredentialStore, SignInSaysSoAndSendsNothing) {
  zephol::testing::TempDir dir;
  testing::WorkspaceServiceStandIn service;
  service.answer("/auth/login", R"({"ok":true,"token":"tok-1"})");
  ::setenv("ZEPHOL_CLOUD_URL", service.url().c_str(), 1);
  WorkspaceClient client(dir.path() / "shell-settings.json");
  CommandRouter router;
  register_cloud_commands(router, &client);

  EXPECT_EQ(router.dispatch("cloud_config", {}), (ojson{{"configured", true},
                                                        {"base_url", service.url()},
                                                        {"keyring", false},
                                                        {"signed_in", false}}));
  EXPECT_EQ(router.dispatch("cloud_sign_in", {{"email", "a@b"}, {"password", "pw"}}),
            (ojson{{"ok", false}, {"reason", "no_keyring"}}));
  EXPECT_EQ(router.dispatch("cloud_workspaces", {}), (ojson{{"ok", false}, {"reason", "no_auth"}}));
  EXPECT_TRUE(router.dispatch("cloud_sign_out", {}).is_null());
  EXPECT_TRUE(service.seen().empty());
  ::unsetenv("ZEPHOL_CLOUD_URL");
}

class ShowInFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::create_directories(bin_.path());
    ::setenv("PATH", bin_.path().c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }
  // An xdg-open that records its arguments and then runs `then`.
  void opener(const std::string& then) {
    const fs::path script = bin_.path() / "xdg-open";
    write_file_atomic(
        script, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record().string() + "'\n" + then + "\n",
        0755);
  }
  fs::path record() const { return dir_.path() / "opened.txt"; }
  std::string opened() const { return read_file(record()).value_or(""); }
  std::string failure(const std::string& path,
                      std::chrono::milliseconds grace = std::chrono::seconds(5)) {
    try {
      show_in_folder(path, grace);
    } catch (const CommandError& e) {
      return e.what();
    }
    return "";
  }

  zephol::testing::TempDir dir_, bin_;
  std::string saved_path_;
};

TEST_F(ShowInFolder, OpensTheFolderOrTheFilesFolder) {
  opener("exit 0");
  const fs::path folder = dir_.path() / "a folder; $(touch x)";
  fs::create_directories(folder);
  write_file_atomic(folder / "mind.zepholpack", "p");
  EXPECT_EQ(failure((folder / "mind.zepholpack").string()), "");
  EXPECT_EQ(failure(folder.string()), "");
  EXPECT_EQ(failure(folder.string() + "/"), "");
  EXPECT_EQ(opened(), folder.string() + "\n" + folder.string() + "\n" + folder.string() + "\n");
  EXPECT_FALSE(fs::exists(dir_.path() / "x")) << "the path is an argument, never shell text";
}

TEST_F(ShowInFolder, FailsClearly) {
  opener("exit 0");
  EXPECT_EQ(failure((dir_.path() / "gone").string()),
            "No such file or folder: " + (dir_.path() / "gone").string());
  EXPECT_EQ(opened(), "");

  opener("exit 3");
  EXPECT_EQ(failure(dir_.path().string()),
            "No file manager could be started (xdg-open ended with code 3)");

  fs::remove(bin_.path() / "xdg-open");
  EXPECT_EQ(failure(dir_.path().string()),
            "No file manager could be started: xdg-open is not installed");

  CommandRouter router;
  register_commands(router, AppServices{});
  EXPECT_THROW(router.dispatch("show_in_folder", {}), CommandError);
}

// Some openers stay until the file manager they started ends: after the grace period
// that counts as started, and the opener is reaped whenever it ends.
TEST_F(ShowInFolder, AnOpenerThatStaysCountsAsStarted) {
  const fs::path gate = dir_.path() / "gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  opener("read line < '" + gate.string() + "'");
  EXPECT_EQ(failure(dir_.path().string(), std::chrono::milliseconds(200)), "");
  EXPECT_EQ(opened(), dir_.path().string() + "\n");
  std::ofstream(gate) << "go\n";  // lets it end
}

}  // namespace
}  // namespace zephol::shell
