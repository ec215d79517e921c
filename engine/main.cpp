// zephol-sidecar: with "serve" or "--mcp" the MCP server for AI tools; "init", "import" and
// the memory commands (find, recall, status, spaces, log, sync) do one job and exit;
// "--help" and "--version" answer; otherwise (no argument or "bridge") the JSON-line bridge
// for the desktop shell. Anything else is a usage error (status 2).
#include <unistd.h>

#include <cstdlib>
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
#include "mcp/terminal_commands.h"
#endif

namespace {

#ifdef ZEPHOL_HAVE_MCP
// Colour only for a terminal that takes it (NO_COLOR unset, TERM not "dumb").
bool colour_on(int fd) {
  const char* term = std::getenv("TERM");
  return isatty(fd) && !std::getenv("NO_COLOR") && !(term && std::string(term) == "dumb");
}

int run_memory_command(const zephol::CommandLine& command) {
  zephol::mcp::TerminalCommand c;
  c.name = command.command;
  c.words = command.words;
  c.space_id = command.space_id;
  c.json = command.json;
  c.colour = colour_on(STDOUT_FILENO);
  return zephol::mcp::run_terminal_command(c, std::cout, std::cerr, colour_on(STDERR_FILENO));
}
#endif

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
      std::cerr << program << ": " << command.error << "\n"
                << (command.command.empty() ? zephol::usage_text(program)
                                            : zephol::command_usage(program, command.command));
      return 2;
    case Mode::kMemory:
      if (command.command_help) {
        std::cout << zephol::command_help(program, command.command);
        return 0;
      }
#ifdef ZEPHOL_HAVE_MCP
      return run_memory_command(command);
#else
      std::cerr << program << ": the memory commands are not part of this build\n";
      return 1;
#endif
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
