// Entry of the engine's MCP mode (`zephol-sidecar serve`): the memory tools for AI
// tools over standard input and output.
#pragma once

#include <string>

namespace zephol {

// Over standard input and output; with `http`, over Streamable HTTP on a loopback address
// ("127.0.0.1:PORT", "" for a free port) instead, the token read from `token_file` when set.
int run_mcp_server();
int run_mcp_http_server(const std::string& address, const std::string& token_file);

}  // namespace zephol
