// Runs the `git` program for remote work: an argument vector (no shell), a time limit,
// and an environment in which git can never stop to ask for a password
// (GIT_TERMINAL_PROMPT=0, empty GIT_ASKPASS) nor use a transport outside
// kAllowedGitProtocols. Automatic gc and maintenance are off for every run: they could
// pack or expire the space's local refs in a background git that outlives the command
// and the space's write lock. Stateless and thread-safe.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zephol {

// The refspec every fetch of "origin" is given: remote branches land only under
// refs/remotes/origin, whatever the repository's configuration says, so a fetch never
// writes (or locks) a local branch.
inline constexpr const char* kOriginFetchRefspec = "+refs/heads/*:refs/remotes/origin/*";

struct GitOutput {
  int exit_code = 0;
  std::string out;  // trimmed, credentials removed
  std::string err;  // trimmed, credentials removed
  bool ok() const { return exit_code == 0; }
};

struct GitCall {
  std::vector<std::string> args;  // after "git"; may contain "--" / "--end-of-options"
  std::string cwd;
  std::chrono::milliseconds timeout{60000};
  std::map<std::string, std::optional<std::string>> extra_env;
  // The space's write lock descriptor when the call runs under it: git inherits it, so the
  // lock is held until git ends, even when the engine that started it is killed.
  int write_lock_fd = -1;
};

// Runs git. Throws RemoteError "git command not found. Please ensure git is installed."
// when git cannot be started, and "git <args> — timed out (<n>s)" when the time limit
// passes (the child and everything it started are killed). Any exit code is returned.
GitOutput run_git(const GitCall& call);

// The command shown in the time-out message: the arguments without the separators and
// safety flags this module adds, credentials removed.
std::string describe_git_args(const std::vector<std::string>& args);

}  // namespace zephol
