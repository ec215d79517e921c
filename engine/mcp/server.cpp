#include "mcp/server.h"

#include <iostream>

#include "mcp/protocol.h"
#include "mcp/tools.h"
#include "util/log.h"

namespace zephol {

int run_mcp_server() {
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);  // serve unties it too; never flush answers from the reader
  mcp::ServerConfig config;
  config.name = "zephol-engine";
  config.version = "0.3.0";
  config.list_tools = mcp::tool_catalogue;
  config.call_tool = mcp::call_tool;
  log_line("ZEPHOL sidecar started (mcp mode)");
  return mcp::serve(config, std::cin, std::cout);
}

}  // namespace zephol
