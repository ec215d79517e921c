// The AI tool connector: registers the engine as the MCP server "zephol" in the
// configuration of the AI tools installed for this user, reports whether the entry is
// there, and removes it. Synchronous and stateless: every call reads the files and runs
// the tools' command-line programs afresh. Never throws; every failure is reported in
// the returned record.
//
// Linux locations: JSON files below the home folder (XDG config folder where the tool
// keeps its settings there), programs found with `which`.
//
// A configuration file is never lost: one that cannot be read or is not plain JSON is
// left untouched and the failure says so; before a file is rewritten its previous
// content is kept in "<file>.zephol-backup"; writes are atomic, keep the file's mode and
// go through a symbolic link to its target (util/config_file.h, shared with the engine).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"

namespace zephol::shell {

// Where the connector looks. from_process() reads HOME, XDG_CONFIG_HOME, PATH and the
// shell's own folder; tests point every field at temporary folders.
struct ConnectorEnv {
  std::optional<std::filesystem::path> home;
  std::filesystem::path config_home;        // $XDG_CONFIG_HOME or ~/.config
  std::filesystem::path system_root = "/";  // prefix for system-wide install folders
  std::string search_path;                  // PATH used for `which`
  std::filesystem::path self_dir;           // folder of the shell's executable

  static ConnectorEnv from_process();
  // Every folder under `dir`: home, its .config, the system root, and dir/bin as the search
  // path (sandboxes and tests).
  static ConnectorEnv rooted_at(const std::filesystem::path& dir);
};

struct ServerCommand {
  std::string program;
  std::vector<std::string> args;
};

class Connector {
 public:
  explicit Connector(ConnectorEnv env) : env_(std::move(env)) {}

  static const std::vector<std::string>& tool_ids();

  ojson connect_all() const;                                 // list of ConnectionResult
  ojson inject_connection(const std::string& tool) const;     // ConnectionResult
  ojson check_connection(const std::string& tool) const;      // ConnectionStatus
  ojson disconnect_connection(const std::string& tool) const; // ConnectionResult

  bool is_tool_installed(const std::string& tool) const;
  std::optional<std::filesystem::path> get_config_path(const std::string& tool) const;
  ServerCommand get_zephol_command() const;
  std::optional<std::string> which(const std::string& program) const;

 private:
  std::optional<std::filesystem::path> vscode_dir() const;
  ojson connect_json_file(const std::string& tool, const std::filesystem::path& file,
                          const std::string& container, bool stdio_type) const;
  ojson connect_cli(const std::string& tool, const std::string& program) const;

  ConnectorEnv env_;
};

}  // namespace zephol::shell
