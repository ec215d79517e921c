#include "mcp/tools.h"

namespace zephol::mcp {

std::string call_tool(ToolCall& call) { return "[ERROR] Unknown tool: " + call.name; }

}  // namespace zephol::mcp
