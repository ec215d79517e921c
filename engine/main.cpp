// zephol-sidecar: with "serve" or "--mcp" the MCP server for AI tools; "init" and "import"
// do one job and exit; "--help" and "--version" answer; otherwise (no argument or "bridge")
// the JSON-line bridge for the desktop shell. Anything else is a usage error (status 2).
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "cli/cli_commands.h"
#include "cli/command_line.h"
#include "handlers/all_methods.h"
#include "util/log.h"

#ifdef ZEPHOL_HAVE_MCP
#include "mcp/server.h"
#endif

namespace {

int run_bridge_mode(zephol::Registry& registry) {
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);  // run_bridge unties it too; never flush responses from the reader
  zephol::log_line("ZEPHOL sidecar started (bridge mode)");
  zephol::run_bridge(registry, std::cin, std::cout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using Mode = zephol::CommandLine::Mode;
  const std::string program =
      argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "zephol-sidecar";
  zephol::CommandLine command =
      zephol::parse_command_line(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  switch (command.mode) {
    case Mode::kMcp:
#ifdef ZEPHOL_HAVE_MCP
      if (command.http) return zephol::run_mcp_http_server(command.http_address, command.token_file);
      return zephol::run_mcp_server();
#else
      zephol::log_line("MCP server mode is not part of this build yet; start without arguments for the bridge");
      return 2;
#endif
    case Mode::kHelp:
      std::cout << zephol::help_text(program);
      return 0;
    case Mode::kVersion:
      std::cout << program << " " << zephol::kEngineVersion << "\n";
      return 0;
    case Mode::kUsageError:
      std::cerr << program << ": " << command.error << "\n" << zephol::usage_text(program);
      return 2;
    case Mode::kImport:
      return zephol::run_import_command(command, std::cout, std::cerr);
    case Mode::kInit:
    case Mode::kBridge:
      break;
  }
  zephol::Registry registry;
  zephol::register_all_methods(registry);
  if (command.mode == Mode::kInit) return zephol::run_init_command(registry, std::cout, std::cerr);
  // The desktop and AI tools start the engine with pipes; a person at a terminal who
  // started it without arguments learns what it is waiting for.
  if (!command.explicit_bridge && isatty(STDIN_FILENO) && isatty(STDERR_FILENO))
    std::cerr << zephol::terminal_hint(program);
  return run_bridge_mode(registry);
}
