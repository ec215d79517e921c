// Dispatch of a tool call through the tool table: the choice of space for the tools that
// work on one, the progress notice, and the wording of failures.
#include "mcp/tools.h"

#include <map>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/space_ids.h"
#include "mcp/resources.h"
#include "mcp/tool_table.h"

namespace zephol::mcp {

namespace {

std::map<std::string, Session>& sessions() {
  static std::map<std::string, Session> s;
  return s;
}

}  // namespace

Session& session_for(const std::string& session_key) { return sessions()[session_key]; }
void end_session(const std::string& session_key) { sessions().erase(session_key); }

std::string default_space(Session& session) {
  std::string space_id;
  if (session.checked_out()) space_id = *session.checked_out();
  if (space_id.empty()) space_id = get_active_space();
  return space_id.empty() ? space_id : canonical_space_id(space_id);
}

ojson tool_catalogue() {
  static const ojson catalogue = [] {
    ojson list = ojson::array();
    for (const auto& tool : tool_table()) list.push_back(tool.definition);
    return list;
  }();
  return catalogue;
}

namespace {

ToolResult run_tool(ToolCall& call, Session& session) {
  const bool structured = call.structured;
  const ojson& args = call.arguments;
  try {
    const Tool* tool = find_tool(call.name);
    std::string space_id;
    // An unknown tool is named only once the space is settled, as for any space tool.
    if (!tool || tool->uses_space) {
      // One id per space whichever form named it, as the desktop and the bridge use it.
      space_id = text_arg(args, "space_id");
      space_id = space_id.empty() ? default_space(session) : canonical_space_id(space_id);
      if (space_id.empty()) return "[ERROR] No active Space. Create one in the ZEPHOL app first.";
    }
    if (!tool) return "[ERROR] Unknown tool: " + call.name;
    if (tool->reports_progress) call.progress(0.5, 1.0, "◈ Recalling your context…");
    if (tool->read_only) return tool->handler(ToolRequest{args, space_id, session, structured});
    // A write (or checkout) may move what the resources show.
    auto head = [&] {
      try {
        return space_id.empty() ? default_space(session)
                                : MemoryRepository::open(space_id).head_commit_id();
      } catch (const std::exception&) {
        return std::string();
      }
    };
    std::string before = head();
    ToolResult result = tool->handler(ToolRequest{args, space_id, session, structured});
    result.resources_changed = head() != before;
    return result;
  } catch (const std::exception& e) {
    return error_text(e);
  }
}

}  // namespace

ToolResult call_tool(ToolCall& call) {
  ToolResult result = run_tool(call, session_for(call.session_key));
  if (result.text.rfind("[ERROR]", 0) == 0) {
    result.is_error = true;
    result.structured = nullptr;
  }
  return result;
}

ServerConfig server_config() {
  ServerConfig config;
  config.name = "zephol-engine";
  config.title = "ZEPHOL memory";
  config.version = "0.3.0";
  config.list_tools = tool_catalogue;
  config.call_tool = call_tool;
  add_resources_and_prompts(config);
  return config;
}

}  // namespace zephol::mcp
