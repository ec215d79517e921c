// Test-only helper: gives a test program its own data root, home folder and global git
// identity before anything resolves the engine's paths (they are read once per process).
// Include it from exactly one translation unit of a test program.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/testutil.h"
#include "util/fs.h"

namespace zephol::testing {

class DataRootEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = std::make_unique<TempDir>();
    std::filesystem::create_directories(home());
    setenv("HOME", home().c_str(), 1);
    setenv("ZEPHOL_DIR", data_root().c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    for (const char* name : {"GIT_REPOS_PATH", "ZEPHOL_TRASH_PATH", "ZEPHOL_USER_ID",
                             "ZEPHOL_SPACE_ID", "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"}) {
      unsetenv(name);
    }
    use_git_identity("Test User", "tester@example.com");
  }
  void TearDown() override { root_.reset(); }

  std::filesystem::path home() const { return root_->path() / "home"; }
  std::filesystem::path data_root() const { return root_->path() / "data"; }
  std::filesystem::path scratch() const { return root_->path() / "scratch"; }

  // Points GIT_CONFIG_GLOBAL at a fresh file holding this identity (empty parts left out).
  void use_git_identity(const std::string& name, const std::string& email) {
    std::filesystem::path file = root_->path() / ("gitconfig-" + std::to_string(++configs_));
    std::string text = "[user]\n";
    if (!name.empty()) text += "\tname = " + name + "\n";
    if (!email.empty()) text += "\temail = " + email + "\n";
    write_file_atomic(file, text);
    setenv("GIT_CONFIG_GLOBAL", file.c_str(), 1);
  }
  // Removes the settings file so that the next call creates it afresh.
  void forget_settings() {
    std::error_code ec;
    std::filesystem::remove(data_root() / "config.json", ec);
  }
  // Removes every space, the trash and the indexes.
  void forget_spaces() {
    std::error_code ec;
    for (const char* sub : {"repos", "_trash", "index"}) {
      std::filesystem::remove_all(data_root() / sub, ec);
    }
  }

 private:
  std::unique_ptr<TempDir> root_;
  int configs_ = 0;
};

inline DataRootEnvironment* const data_env = static_cast<DataRootEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new DataRootEnvironment));

}  // namespace zephol::testing
