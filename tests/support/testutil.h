// Shared test helpers: a temporary data root with a clean environment, and running the
// real engine binary.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
