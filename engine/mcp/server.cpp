#include "mcp/server.h"

#include <malloc.h>

#include <iostream>

#include "mcp/protocol.h"
#include "mcp/tools.h"
#include "util/log.h"

namespace zephol {

int run_mcp_server() {
  // A commit rebuilds the space's graph (tens of MB at 10,000 entities) and frees the old
  // one. glibc would hand that memory back to the system and fault it in again on the next
  // rebuild, which doubled a commit's time; keep it for reuse instead.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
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
