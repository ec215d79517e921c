#include "mcp/tools.h"

namespace zephol::mcp {

ojson tool_catalogue() { return ojson::array(); }

std::string call_tool(ToolCall& call) { return "[ERROR] Unknown tool: " + call.name; }

}  // namespace zephol::mcp
