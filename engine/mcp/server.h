// Entry of the engine's MCP mode (`zephol-sidecar serve`): the memory tools for AI
// tools over standard input and output.
#pragma once

namespace zephol {

int run_mcp_server();

}  // namespace zephol
