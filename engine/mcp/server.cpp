#include "mcp/server.h"

#include <malloc.h>

#include <iostream>

#include "mcp/http_server.h"
#include "mcp/protocol.h"
#include "mcp/tools.h"
#include "util/log.h"

namespace zephol {

namespace {

void keep_freed_memory() {
  // A commit rebuilds the space's graph (tens of MB at 10,000 entities) and frees the old
  // one. glibc would hand that memory back to the system and fault it in again on the next
  // rebuild, which doubled a commit's time; keep it for reuse instead.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
}

}  // namespace

int run_mcp_server() {
  keep_freed_memory();
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);  // serve unties it too; never flush answers from the reader
  mcp::ServerConfig config = mcp::server_config();
  log_line("ZEPHOL sidecar started (mcp mode)");
  return mcp::serve(config, std::cin, std::cout);
}

int run_mcp_http_server(const std::string& address, const std::string& token_file) {
  std::string error;
  auto options = mcp::parse_http_address(address, error);
  if (!options) {
    std::cerr << "serve --http: " << error << "\n";
    return 2;
  }
  options->token_file = token_file;
  keep_freed_memory();
  mcp::ServerConfig config = mcp::server_config();
  log_line("ZEPHOL sidecar started (mcp mode, http)");
  return mcp::serve_http(config, *options, std::cout, std::cerr);
}

}  // namespace zephol
