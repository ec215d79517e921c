// The engine's command line: which mode a start asks for, and the texts of --help and of
// the usage message. Parsing is pure (no I/O), so every argument vector can be tested.
#pragma once

#include <string>
#include <vector>

namespace zephol {

inline constexpr const char* kEngineVersion = "0.3.0";

struct CommandLine {
  enum class Mode { kBridge, kMcp, kHelp, kVersion, kInit, kImport, kMemory, kUsageError };
  Mode mode = Mode::kBridge;
  bool explicit_bridge = false;  // "bridge" was given (no terminal hint then)
  // serve: --http [ADDRESS] (Streamable HTTP on a loopback address) and --token-file PATH
  bool http = false;
  std::string http_address;
  std::string token_file;
  // import
  std::string path;
  std::string space_id;
  std::string format;
  bool dry_run = false;
  // kMemory: the memory in the terminal. `command` is find, recall, status, spaces, log or
  // sync; `words` its arguments (the query, the topic, the number of commits, the sync
  // mode); `space_id` (also import's) from --space; `json` from --json; `command_help` from
  // --help. kUsageError sets `command` too when the error is one command's.
  std::string command;
  std::vector<std::string> words;
  bool json = false;
  bool command_help = false;
  // kUsageError: what was wrong, for the first line of the usage message
  std::string error;
};

// One memory command's usage line and its --help text.
std::string command_usage(const std::string& program, const std::string& command);
std::string command_help(const std::string& program, const std::string& command);

// `args` excludes the program name.
CommandLine parse_command_line(const std::vector<std::string>& args);

std::string help_text(const std::string& program);
std::string usage_text(const std::string& program);
// Printed on standard error when the bridge is started by hand on a terminal.
std::string terminal_hint(const std::string& program);

}  // namespace zephol
