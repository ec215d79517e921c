// The MCP server layer: JSON-RPC 2.0 messages, one per line, over standard input and
// output. It answers initialize (protocol versions 2024-11-05, 2025-03-26, 2025-06-18),
// ping and tools/list on the reading thread, and runs tools/call one after the other on a
// single worker thread, so tool bodies never interleave. A client's progress token turns
// into notifications/progress; notifications/cancelled drops a queued call and silences
// the answer of a running one. Malformed messages get JSON-RPC errors and never end the
// session. Output lines are written whole under one lock.
#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"

namespace zephol::mcp {

inline constexpr const char* kLatestProtocolVersion = "2025-06-18";
inline const std::vector<std::string> kSupportedProtocolVersions = {"2024-11-05", "2025-03-26",
                                                                    "2025-06-18"};

// Handed to a running tool.
struct ToolCall {
  std::string name;
  ojson arguments;  // always an object
  // Sends notifications/progress when the client asked for progress; otherwise does
  // nothing. Never throws.
  std::function<void(double progress, std::optional<double> total, const std::string& message)>
      progress;
  const std::atomic<bool>* cancelled = nullptr;
};

struct ServerConfig {
  std::string name;
  std::string version;
  // The tool definitions of tools/list, in catalogue order.
  std::function<ojson()> list_tools;
  // Runs one tool and returns its text. Exceptions become "[ERROR] <message>" text.
  std::function<std::string(ToolCall&)> call_tool;
};

// Serves until `in` ends and every accepted call has been answered; returns 0.
int serve(const ServerConfig& config, std::istream& in, std::ostream& out);

}  // namespace zephol::mcp
