/*
 * Collects the tools of the other modules into one table, built on first use and then kept
 * unchanged for the life of the process.
 */
#include "mcp/tool_table.h"

namespace zephol::mcp {

const std::vector<Tool>& tool_table() {
  static const std::vector<Tool> table = [] {
    std::vector<Tool> t = recall_tools();
    for (auto& tool : write_tools()) t.push_back(std::move(tool));
    t.push_back(status_tool());
    for (auto& tool : session_tools()) t.push_back(std::move(tool));
    t.push_back(sync_tool());
    // Copied from the annotation, so flag and definition cannot differ.
    for (auto& tool : t) tool.read_only = tool.definition["annotations"]["readOnlyHint"].get<bool>();
    return t;
  }();
  return table;
}

const Tool* find_tool(const std::string& name) {
  for (const auto& tool : tool_table())
    if (tool.definition["name"] == name) return &tool;
  // Null means an unknown name.
  return nullptr;
}

}  // namespace zephol::mcp
