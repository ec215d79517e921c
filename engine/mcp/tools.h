// The MCP server's two entry points over the tool table (tool_table.h).
#pragma once

#include <string>

#include "mcp/protocol.h"
#include "util/json.h"

namespace zephol::mcp {

// The tool definitions sent by tools/list, in catalogue order.
ojson tool_catalogue();

// Runs one tool call; every failure is answered as text ("[ERROR] ..."), never thrown.
std::string call_tool(ToolCall& call);

}  // namespace zephol::mcp
