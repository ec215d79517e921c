// The agent commit path: `commit` and `rename` with their gates. Accepted commits go to
// the space's AI inbox (_mcp/inbox.md, ZCP-Agent "ai"); gated ones are filed to the
// proposal queue and answered "[GATED:...]".
#pragma once

#include <string>

#include "mcp/protocol.h"
#include "mcp/session.h"
#include "util/json.h"

namespace zephol::mcp {

// Both answer with their receipt text and its structured form (result_schema.h).
ToolResult run_commit(const ojson& args, const std::string& space_id, Session& session);
ToolResult run_rename(const ojson& args, const std::string& space_id, Session& session);

}  // namespace zephol::mcp
