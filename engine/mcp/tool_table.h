// The MCP tool table: every tool once, with its definition for tools/list (name, title,
// description, input schema, annotations and, for the typed tools, the output schema
// their structured content follows), whether it reports progress, whether it works
// on a space, and its handler. One file per tool group fills its part; tool_table.cpp
// puts the groups in catalogue order. The table is built once and never changes, so it
// is safe to read from any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mcp/protocol.h"
#include "mcp/session.h"
#include "util/json.h"

namespace zephol::mcp {

// What a handler gets: the call's arguments, the space it targets (canonical id; empty
// for the session tools, which work on no space) and the session.
struct ToolRequest {
  const ojson& args;
  const std::string& space_id;
  Session& session;
  bool structured = true;  // the client takes structured content (else only the text counts)
};

struct Tool {
  ojson definition;  // as tools/list sends it
  bool uses_space = true;
  bool reports_progress = false;
  bool read_only = true;  // from the definition's readOnlyHint
  // Answers the call (text, and structured content for a tool with an output schema);
  // may throw (the dispatcher words the failure).
  std::function<ToolResult(const ToolRequest&)> handler;

  std::string name() const { return definition["name"].get<std::string>(); }
};

// The tool groups, each in its own file.
std::vector<Tool> recall_tools();   // recall, find, recall_facts … resolve
std::vector<Tool> write_tools();    // commit, rename
std::vector<Tool> session_tools();  // whoami, spaces, checkout
Tool status_tool();
Tool sync_tool();

// Every tool, in catalogue order.
const std::vector<Tool>& tool_table();
// The tool of that name; nullptr when there is none.
const Tool* find_tool(const std::string& name);

}  // namespace zephol::mcp
