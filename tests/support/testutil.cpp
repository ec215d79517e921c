/*
 * Gives each test its own folder and environment, then runs real programs in them as child
 * processes. An environment map built from a root folder is passed to a one-request run, which
 * finds the engine through the binary lookup and turns its output into JSON. Separately, a scoped
 * guard edits the calling thread's Linux capabilities and puts them back.
 */
#include "support/testutil.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "util/fs.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol::testing {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // Process id plus counter keeps names apart across parallel processes and threads: the second
  // folder of process 4242 ends in 4242-1.
  path_ = std::filesystem::temp_directory_path() /
          ("zephol-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // A dead process with the same id may have left this folder behind, so it is emptied first.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {
constexpr unsigned kBypassPermissions = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
}  // namespace

ObeyFilePermissions::ObeyFilePermissions() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 splits the 64 capability bits over two structs; both bypass bits are below 32, so
  // only data[0] changes.
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  saved_effective_ = data[0].effective;
  if (!(saved_effective_ & kBypassPermissions)) return;  // nothing to lower
  // The permitted set stays as it was, which is what lets the destructor raise the bits again. It
  // must run on the same thread, since pid 0 means the caller.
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

EngineEnv engine_env(const std::filesystem::path& root, const std::string& git_name) {
  write_file_atomic(root / "gitconfig",
                    "[user]\n\tname = " + git_name + "\n\temail = " + lower_ascii(git_name) +
                        "@example.invalid\n");
  return {{"HOME", root.string()},
          {"ZEPHOL_DIR", (root / "data").string()},
          {"GIT_CONFIG_GLOBAL", (root / "gitconfig").string()},
          {"GIT_CONFIG_NOSYSTEM", "1"},
          {"ZEPHOL_MODEL_DIR", (root / "models").string()},
          {"ZEPHOL_MODEL_HUB_URL", "http://127.0.0.1:9"},
          {"GIT_REPOS_PATH", std::nullopt},
          {"ZEPHOL_TRASH_PATH", std::nullopt}};
}

ojson bridge_once(const EngineEnv& env, const std::string& method, const ojson& params,
                  std::string* err) {
  ProcessOptions opts;
  opts.env = env;
  opts.timeout = std::chrono::seconds(120);
  opts.stdin_data = dump_compact(ojson{{"id", 1}, {"method", method}, {"params", params}}) + "\n";
  ProcessResult r = run_process({built_binary("engine/zephol-sidecar").string()}, opts);
  if (err) *err = r.err;
  // Only the first non-empty line counts, and parse throws if it is not JSON.
  for (const auto& line : split(r.out, '\n'))
    if (!line.empty()) return ojson::parse(line);
  return ojson{{"error", {{"message", "no answer: " + r.err}}}};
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
