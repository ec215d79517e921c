// Shared test helpers: a temporary data root with a clean environment, and running the
// real engine binary.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"

namespace zephol::testing {

// A fresh folder under the system temp dir, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// While alive, the calling thread obeys file permission bits even as root: the
// capabilities that bypass them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) are lowered from
// its effective set, and raised again on destruction. A file with mode 000 then cannot
// be read, as for any other user. Not copyable.
class ObeyFilePermissions {
 public:
  ObeyFilePermissions();
  ~ObeyFilePermissions();
  ObeyFilePermissions(const ObeyFilePermissions&) = delete;
  ObeyFilePermissions& operator=(const ObeyFilePermissions&) = delete;

 private:
  unsigned saved_effective_ = 0;
  bool lowered_ = false;
};

// Path of a binary built in this build tree (e.g. "engine/zephol-sidecar").
std::filesystem::path built_binary(const std::string& relative);

// The environment of an engine process with its own data root under `root`: home, data
// folder, a git identity named `git_name`, and a model hub that answers nothing (tests that
// do not test the model never fetch it). Variables mapped to nullopt are unset.
using EngineEnv = std::map<std::string, std::optional<std::string>>;
EngineEnv engine_env(const std::filesystem::path& root, const std::string& git_name = "Ann");

// One request through a fresh bridge process run to its end: the response (an object with
// "error" when no line came back). The engine's standard error goes to `err` when given.
ojson bridge_once(const EngineEnv& env, const std::string& method, const ojson& params,
                  std::string* err = nullptr);

// Runs a git command in `dir`; returns its standard output; fails the test on error.
std::string git(const std::filesystem::path& dir, const std::vector<std::string>& args);

// The message of what `f` throws; "" when it returns.
inline std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace zephol::testing
