// Runs a child program with an argument vector (never a shell), feeding optional
// standard input and capturing standard output and error, with a time limit.
// Thread-safe; every call owns its pipes and child.
#pragma once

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

// The full path of a program on PATH, or nullopt.
std::optional<std::string> find_program(const std::string& name);

}  // namespace zephol
