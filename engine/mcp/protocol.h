// The MCP server layer: JSON-RPC 2.0 messages of one client session. It answers
// initialize (protocol versions 2024-11-05, 2025-03-26, 2025-06-18, 2025-11-25), ping and
// the lists at once, and runs tools/call, resources/read and prompts/get one after the
// other (the tool bodies share caches that take no lock). Over standard input and output
// (serve) the calls run on a single worker thread, so the reader stays free for
// notifications/cancelled, which drops a queued call and silences the answer of a
// running one; a client's progress token turns into notifications/progress. Malformed
// messages get JSON-RPC errors and never end the session. Output lines are written whole
// under one lock. The HTTP door (http_server.h) drives the same session protocol.
#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/json.h"

namespace zephol::mcp {

inline constexpr const char* kLatestProtocolVersion = "2025-11-25";
inline const std::vector<std::string> kSupportedProtocolVersions = {"2024-11-05", "2025-03-26",
                                                                    "2025-06-18", "2025-11-25"};
// The first version whose tools carry a title and an output schema and whose results
// carry structured content; older sessions get neither.
inline constexpr const char* kTypedResultsVersion = "2025-06-18";

// Handed to a running tool.
struct ToolCall {
  std::string name;
  ojson arguments;  // always an object
  // Sends notifications/progress when the client asked for progress; otherwise does
  // nothing. Never throws.
  std::function<void(double progress, std::optional<double> total, const std::string& message)>
      progress;
  const std::atomic<bool>* cancelled = nullptr;
  // Which client session the call belongs to ("" over standard input and output).
  std::string session_key;
  // The session takes structured content; without it a tool may skip building it.
  bool structured = true;
};

// A tool's answer: its text, and its structured content when the tool declares an output
// schema (null otherwise). An error answer is flagged so clients skip the schema check.
struct ToolResult {
  ToolResult() = default;
  ToolResult(std::string t) : text(std::move(t)) {}  // NOLINT: a plain text answer
  ToolResult(const char* t) : text(t) {}             // NOLINT
  operator std::string() const { return text; }     // NOLINT: reads as its text
  std::string text;
  ojson structured;
  bool is_error = false;
  // The call moved a space's head: the resources read differently now.
  bool resources_changed = false;
};

// Thrown by read_resource for a URI that names nothing (answered as code -32002).
class ResourceNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServerConfig {
  std::string name;
  std::string title;    // the server's display name (sessions of 2025-06-18 and later)
  std::string version;
  std::string instructions;  // sent with initialize when not empty
  // The tool definitions of tools/list, in catalogue order.
  std::function<ojson()> list_tools;
  // Runs one tool. Exceptions become "[ERROR] <message>" text.
  std::function<ToolResult(ToolCall&)> call_tool;
  // Resources and prompts are offered only when these are set. The session key says whose
  // view of the memory (its checked-out space) a list or read is for.
  std::function<ojson(const std::string& session_key)> list_resources;  // array
  std::function<ojson()> list_resource_templates;                        // array
  // The `contents` array of one resource; throws ResourceNotFound.
  std::function<ojson(const std::string& uri, const std::string& session_key)> read_resource;
  // The completion/complete result (values for a template's variable).
  std::function<ojson(const ojson& params, const std::string& session_key)> complete;
  std::function<ojson()> list_prompts;  // array
  // The prompts/get result; std::invalid_argument for an unknown prompt or a missing
  // argument (answered as code -32602).
  std::function<ojson(const std::string& name, const ojson& arguments)> get_prompt;
};

// A request that runs after the ones before it (tools/call, resources/read, prompts/get).
struct QueuedRequest {
  ojson id;
  std::string method;
  ojson params;
};

// The protocol state of one client session: the version it negotiated. handle() belongs
// to one thread at a time; run() may be on another thread (it reads only whether the
// session has typed results, an atomic).
class SessionProtocol {
 public:
  SessionProtocol(const ServerConfig& config, std::string session_key);

  struct Outcome {
    std::optional<ojson> reply;           // an answer ready now
    std::optional<QueuedRequest> queued;  // to run() in order
    std::optional<ojson> cancel;          // notifications/cancelled's request id
    bool initialized = false;             // this was a successful initialize
  };
  // One message (not a batch).
  Outcome handle(const ojson& message);
  // The answer message of a queued request. `notify` sends a notification of this session
  // (progress) and may be empty.
  ojson run(const QueuedRequest& request, const std::atomic<bool>* cancelled,
            const std::function<void(const ojson&)>& notify);

  bool typed_results() const { return typed_; }

 private:
  ojson initialize_result(const ojson& params);
  ojson tool_list() const;
  ojson call_tool(const QueuedRequest& request, const std::atomic<bool>* cancelled,
                  const std::function<void(const ojson&)>& notify);

  const ServerConfig& config_;
  std::string session_key_;
  std::string version_ = kLatestProtocolVersion;
  std::atomic<bool> typed_{true};
};

ojson rpc_result(const ojson& id, ojson result);
ojson rpc_error(const ojson& id, int code, const std::string& message);
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;

// Serves until `in` ends and every accepted call has been answered; returns 0.
int serve(const ServerConfig& config, std::istream& in, std::ostream& out);

}  // namespace zephol::mcp
