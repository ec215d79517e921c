#include "sync/git_runner.h"

#include <algorithm>

#include "sync/git_url.h"
#include "sync/remote_error.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {

namespace {

// Flags added for safety only; left out of what the user reads.
bool is_internal_flag(const std::string& arg) {
  return arg == "--" || arg == "--end-of-options" || arg == "--no-recurse-submodules" ||
         arg == kOriginFetchRefspec;
}

std::string seconds_text(std::chrono::milliseconds ms) {
  if (ms.count() % 1000 == 0) return std::to_string(ms.count() / 1000);
  std::string s = std::to_string(static_cast<double>(ms.count()) / 1000.0);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

std::string describe_git_args(const std::vector<std::string>& args) {
  std::vector<std::string> shown;
  for (const auto& a : args)
    if (!is_internal_flag(a)) shown.push_back(a);
  return redact_url_credentials("git " + join(shown, " "));
}

GitOutput run_git(const GitCall& call) {
  // Submodules are never followed, whatever the user's or the repository's settings say.
  std::vector<std::string> argv = {"git", "-c", "submodule.recurse=false", "-c", "gc.auto=0",
                                   "-c", "maintenance.auto=false"};
  argv.insert(argv.end(), call.args.begin(), call.args.end());
  ProcessOptions options;
  options.cwd = call.cwd;
  options.timeout = call.timeout;
  options.env = call.extra_env;
  if (call.write_lock_fd >= 0) options.inherit_fds.push_back(call.write_lock_fd);
  options.env["GIT_TERMINAL_PROMPT"] = "0";
  options.env["GIT_ASKPASS"] = "";
  options.env["GIT_ALLOW_PROTOCOL"] = kAllowedGitProtocols;
  // The engine's own environment must not redirect these commands to another repository.
  for (const char* key : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                          "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_COMMON_DIR"})
    options.env.emplace(key, std::nullopt);
  ProcessResult r = run_process(argv, options);
  if (!r.started) throw RemoteError("git command not found. Please ensure git is installed.");
  if (r.timed_out) {
    throw RemoteError(describe_git_args(call.args) + " — timed out (" +
                      seconds_text(call.timeout) + "s)");
  }
  GitOutput out;
  out.exit_code = r.exit_code;
  out.out = redact_url_credentials(trim(r.out));
  out.err = redact_url_credentials(trim(r.err));
  return out;
}

}  // namespace zephol
