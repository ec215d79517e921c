/*
 * Gives tests throwaway directories, a scope in which file modes bind even root, and runs of git
 * and built binaries. Both guard types act in the constructor and undo it in the destructor, so
 * each must outlive the code that relies on it. Capabilities belong to a thread, so
 * ObeyFilePermissions must be destroyed on the thread that made it.
 */
#include "support/testutil.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "util/process.h"

namespace zephol::testing {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("zephol-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process ids get reused, so a folder left by a killed run may already have this name.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {
constexpr unsigned kBypassPermissions = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
}  // namespace

ObeyFilePermissions::ObeyFilePermissions() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  saved_effective_ = data[0].effective;
  if (!(saved_effective_ & kBypassPermissions)) return;  // nothing to lower
  // The permitted set is left alone, which lets the destructor raise the bits again.
  data[0].effective &= ~kBypassPermissions;
  lowered_ = ::syscall(SYS_capset, &header, data) == 0;
  EXPECT_TRUE(lowered_) << "cannot lower this thread's capabilities";
}

ObeyFilePermissions::~ObeyFilePermissions() {
  if (!lowered_) return;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  data[0].effective = saved_effective_;
  ::syscall(SYS_capset, &header, data);
}

std::filesystem::path built_binary(const std::string& relative) {
  const char* dir = std::getenv("ZEPHOL_TEST_BIN_DIR");
  return std::filesystem::path(dir ? dir : ".") / relative;
}

std::string git(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"git", "-C", dir.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = run_process(argv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

}  // namespace zephol::testing
