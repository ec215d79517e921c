// The MCP server's entry points over the tool table (tool_table.h), the resources and
// the prompts (resources.h).
#pragma once

#include <string>

#include "mcp/protocol.h"
#include "mcp/session.h"
#include "util/json.h"

namespace zephol::mcp {

// The tool definitions sent by tools/list, in catalogue order.
ojson tool_catalogue();

// Runs one tool call; every failure is answered as text ("[ERROR] ..."), never thrown.
// An answer beginning "[ERROR]" is flagged as an error and carries no structured content.
ToolResult call_tool(ToolCall& call);

// The session state of a client session (by its key; "" for standard input and output).
// Calls run one at a time (protocol.h), so the sessions need no lock.
Session& session_for(const std::string& session_key);
// Forgets a session (its client ended it).
void end_session(const std::string& session_key);

// The space a call without space_id works on: the session's checked-out space, else the
// desktop's active space (canonical id; empty when there is none).
std::string default_space(Session& session);

// The server's configuration: name, version, tools, resources and prompts.
ServerConfig server_config();

}  // namespace zephol::mcp
