// The description text of each MCP tool, by tool name.
#pragma once

#include <map>
#include <string>

namespace zephol::mcp {

const std::map<std::string, std::string>& tool_descriptions();

}  // namespace zephol::mcp
