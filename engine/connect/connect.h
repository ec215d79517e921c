// The engine's own connector for AI tools: puts the entry "zephol" (the engine started
// with "serve") into a tool's MCP configuration, and reports which tools are installed
// and connected. File-based tools get their JSON configuration rewritten; Claude Code and
// Gemini CLI are configured through their own command-line programs, run with a time
// limit.
//
// A configuration file is never damaged: a file that is not plain JSON (VS Code settings
// often hold comments), or whose root or server map is not an object, is left exactly as
// it is and the caller gets the entry to add by hand. Files are read and rewritten by the
// connectors' shared helper (util/config_file.h): backup "<file>.zephol-backup", kept
// permission bits, symbolic links followed, atomic replacement.
//
// Stateless: every call reads the files and the search path afresh. Thread-safe.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/config_file.h"
#include "util/json.h"

namespace zephol::connect {

// In the order in which detect_all reports them.
inline const std::vector<std::string> kSupportedTools = {
    "claude-desktop", "cursor", "windsurf", "claude-code", "vscode", "gemini"};

bool is_supported(const std::string& tool);

// The command line an AI tool runs to start the engine as its MCP server.
struct ServerCommand {
  std::string program;
  std::vector<std::string> args;
  std::string joined() const;  // program and arguments separated by blanks
};

// The running engine executable when it is the packaged zephol-sidecar; else `zephol` on
// the search path; else (development) the running executable itself, with "serve".
ServerCommand server_command();

struct ConnectOptions {
  std::optional<ServerCommand> command;  // default: server_command()
  std::chrono::milliseconds cli_timeout{config_file::kCliTimeout};  // each run of `claude` / `gemini`
};

// The operating system's name as the messages show it ("Linux", "Darwin", ...).
std::string os_name();

// The configuration file of a file-based tool ("claude-desktop", "cursor", "windsurf",
// "chatgpt") or the VS Code settings file ("vscode") on this operating system; nullopt
// for other tools, other systems, or without a home directory.
std::optional<std::filesystem::path> config_path(const std::string& tool);

// Writes the engine's entry for `tool` and returns the message for the user. Fails
// (Error) for an unsupported tool, a system without a configuration path, or a file that
// cannot be written; a missing or failing CLI and a file kept unchanged are reported in
// the message.
std::string inject(const std::string& tool, const ConnectOptions& options = {});

// {tool_name, connected, stale, config_path[, method]}. Fails for an unsupported tool.
ojson status(const std::string& tool);

// Whether the tool seems installed on this machine; any failure means false.
bool is_installed(const std::string& tool);

// {tools: [status + installed, ...]} for every supported tool; never fails.
ojson detect_all();

}  // namespace zephol::connect
