// zephol-sidecar: with "serve" or "--mcp" the MCP server for AI tools, otherwise the
// JSON-line bridge for the desktop shell.
#include <iostream>
#include <string>

#include "bridge/bridge.h"
#include "handlers/all_methods.h"
#include "util/log.h"

#ifdef ZEPHOL_HAVE_MCP
#include "mcp/server.h"
#endif

namespace {

int run_bridge_mode() {
  zephol::Registry registry;
  zephol::register_all_methods(registry);
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);  // run_bridge unties it too; never flush responses from the reader
  zephol::log_line("ZEPHOL sidecar started (bridge mode)");
  zephol::run_bridge(registry, std::cin, std::cout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" || mode == "--mcp") {
#ifdef ZEPHOL_HAVE_MCP
    return zephol::run_mcp_server();
#else
    zephol::log_line("MCP server mode is not part of this build yet; start without arguments for the bridge");
    return 2;
#endif
  }
  return run_bridge_mode();
}
