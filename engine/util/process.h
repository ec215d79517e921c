// The one child-process runner of the engine and the shell (the only caller of
// posix_spawn): a program started with an argument vector, never a shell. run_process
// runs one to its end, feeding optional standard input and capturing standard output and
// error, with a time limit; spawn_process starts one and hands its pipes to the caller.
// Thread-safe; every call owns its pipes and child.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zephol {

struct ProcessOptions {
  std::chrono::milliseconds timeout{30000};
  std::string cwd;                                      // empty: inherit
  std::map<std::string, std::optional<std::string>> env;  // set (value) or unset (nullopt)
  std::string stdin_data;
  // Descriptors of this process the child inherits under the same number (all others are
  // close-on-exec): a lock descriptor makes the child hold the lock as long as it runs.
  std::vector<int> inherit_fds;
};

struct ProcessResult {
  int exit_code = -1;      // -1 when it could not start, was killed or timed out
  bool started = false;    // false when the program could not be started (not found)
  bool timed_out = false;
  std::string out;
  std::string err;
};

// argv[0] is looked up on PATH when it has no "/".
ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

struct SpawnOptions {
  bool pipes = true;             // pipes to standard input, output and error; else inherited
  bool own_process_group = false;  // so the child and what it starts can be stopped at once
  std::string cwd;                                      // empty: inherit
  std::map<std::string, std::optional<std::string>> env;  // set (value) or unset (nullopt)
  std::vector<int> inherit_fds;  // see ProcessOptions
};

// A started child. The caller owns the descriptors (-1 without pipes) and reaps the child.
struct SpawnedProcess {
  pid_t pid = -1;
  int stdin_fd = -1;   // the child's standard input (write end)
  int stdout_fd = -1;  // read ends
  int stderr_fd = -1;
};

// Starts argv (argv[0] looked up on PATH when it has no "/") with SIGPIPE at its default.
// Returns the child, or the errno of the failure (ENOENT for a program not found).
struct SpawnResult {
  SpawnedProcess process;
  int error = 0;
};
SpawnResult spawn_process(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// The full path of a program on PATH, or nullopt.
std::optional<std::string> find_program(const std::string& name);

}  // namespace zephol
