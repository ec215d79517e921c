/*
 * Speaks MCP as JSON-RPC: one part interprets messages for a session, the other serves a session
 * over text streams. handle() answers light requests at once and returns heavier ones as queued,
 * which the caller must then pass to run(). In the stream server the reading thread calls handle()
 * and a single worker calls run(), so a ping gets its answer while a tool is working. The two
 * threads share the call queue and the state of the running call under one mutex.
 */
#include "mcp/protocol.h"

#include <condition_variable>
#include <deque>
#include <istream>
#include <ostream>
#include <set>
#include <thread>

#include "util/json_lines.h"
#include "util/log.h"
#include "util/mutex.h"
#include "util/text.h"

namespace zephol::mcp {

ojson rpc_result(const ojson& id, ojson result) {
  ojson m;
  m["jsonrpc"] = "2.0";
  m["id"] = id;
  m["result"] = std::move(result);
  return m;
}

ojson rpc_error(const ojson& id, int code, const std::string& message) {
  ojson m;
  m["jsonrpc"] = "2.0";
  m["id"] = id;
  m["error"] = ojson{{"code", code}, {"message", message}};
  return m;
}

namespace {

constexpr int kMethodNotFound = -32601;

// Sessions before 2025-06-18 know no display titles on resources, templates and prompts.
ojson without_titles(ojson list, bool typed) {
  // The list is a copy, so erasing here does not touch what the callback keeps.
  if (!typed)
    for (auto& item : list) item.erase("title");
  return list;
}
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kResourceNotFound = -32002;

// The id of a request as a comparable key.
std::string id_key(const ojson& id) { return dump_compact(id); }

}  // namespace

SessionProtocol::SessionProtocol(const ServerConfig& config, std::string session_key)
    : config_(config), session_key_(std::move(session_key)) {}

// At most one of reply, cancel and queued is set. When none is, the message needs no answer. Tools
// are not run here, so the call can be made from a thread that must go on reading.
SessionProtocol::Outcome SessionProtocol::handle(const ojson& m) {
  Outcome out;
  if (!m.is_object() || !m.contains("method") || !m["method"].is_string()) {
    // A response from the client (we send no requests) or a malformed message.
    if (m.is_object() && (m.contains("result") || m.contains("error"))) return out;
    // The reply repeats the id if there is one, and otherwise carries null.
    ojson id = m.is_object() && m.contains("id") ? m["id"] : ojson(nullptr);
    out.reply = rpc_error(id, kInvalidRequest, "Invalid Request");
    return out;
  }
  const std::string method = m["method"].get<std::string>();
  // An id of null is treated like a missing one: the message is a notification and gets no reply,
  // not even for bad params.
  const bool is_request = m.contains("id") && !m["id"].is_null();
  // Missing params become an empty object, while params of another type, such as an array, are
  // refused below.
  ojson params = m.contains("params") ? m["params"] : ojson::object();
  if (!params.is_object()) {
    if (is_request) out.reply = rpc_error(m["id"], kInvalidParams, "Invalid params");
    return out;
  }
  if (!is_request) {
    if (method == "notifications/cancelled") out.cancel = params.value("requestId", ojson());
    return out;  // notifications/initialized and others need no answer
  }
  const ojson& id = m["id"];
  // The callbacks are optional. Without one its methods fall through to "Method not found", in
  // line with the capabilities that initialize_result announces.
  const bool resources = static_cast<bool>(config_.list_resources);
  const bool prompts = static_cast<bool>(config_.list_prompts);
  if (method == "initialize") {
    out.reply = rpc_result(id, initialize_result(params));
    out.initialized = true;
  } else if (method == "ping") {
    out.reply = rpc_result(id, ojson::object());
  } else if (method == "tools/list") {
    out.reply = rpc_result(id, ojson{{"tools", tool_list()}});
  } else if (method == "tools/call") {
    // Checked before queueing, because call_tool reads the name without testing it again. The same
    // holds for uri and the prompt name in run.
    if (!params.contains("name") || !params["name"].is_string())
      out.reply = rpc_error(id, kInvalidParams, "Invalid params: tools/call needs a tool name");
    else
      out.queued = QueuedRequest{id, method, params};
  } else if (resources && method == "resources/list") {
    out.queued = QueuedRequest{id, method, params};
  } else if (resources && method == "resources/templates/list") {
    out.reply = rpc_result(
        id, ojson{{"resourceTemplates",
                   without_titles(config_.list_resource_templates ? config_.list_resource_templates()
                                                                  : ojson::array(),
                                  typed_)}});
  } else if (resources && method == "resources/read") {
    if (!params.contains("uri") || !params["uri"].is_string())
      out.reply = rpc_error(id, kInvalidParams, "Invalid params: resources/read needs a uri");
    else
      out.queued = QueuedRequest{id, method, params};
  } else if (config_.complete && method == "completion/complete") {
    out.queued = QueuedRequest{id, method, params};
  } else if (prompts && method == "prompts/list") {
    out.reply = rpc_result(id, ojson{{"prompts", without_titles(config_.list_prompts(), typed_)}});
  } else if (prompts && method == "prompts/get") {
    if (!params.contains("name") || !params["name"].is_string())
      out.reply = rpc_error(id, kInvalidParams, "Invalid params: prompts/get needs a prompt name");
    else
      out.queued = QueuedRequest{id, method, params};
  } else {
    out.reply = rpc_error(id, kMethodNotFound, "Method not found: " + method);
  }
  return out;
}

ojson SessionProtocol::initialize_result(const ojson& params) {
  // The first lookup only tests the type: asking directly for a string would throw if the client
  // sent a number.
  std::string requested = params.value("protocolVersion", ojson("")).is_string()
                              ? params.value("protocolVersion", std::string())
                              : std::string();
  bool supported = false;
  for (const auto& v : kSupportedProtocolVersions) supported = supported || v == requested;
  // An unknown or missing version is not an error: the client is offered the latest one and
  // decides whether to go on.
  version_ = supported ? requested : kLatestProtocolVersion;
  // Versions are compared as text, which gives their age because they are written year first.
  // typed_ then controls titles, output schemas and structured content for the rest of the
  // session.
  typed_ = version_ >= kTypedResultsVersion;
  ojson r;
  r["protocolVersion"] = version_;
  ojson capabilities{{"experimental", ojson::object()}, {"tools", ojson{{"listChanged", false}}}};
  // listChanged is true here because call_tool sends that notice when a tool reports changed
  // resources; it is false for tools and prompts.
  if (config_.list_resources)
    capabilities["resources"] = ojson{{"subscribe", false}, {"listChanged", true}};
  if (config_.list_prompts) capabilities["prompts"] = ojson{{"listChanged", false}};
  if (config_.complete) capabilities["completions"] = ojson::object();
  r["capabilities"] = std::move(capabilities);
  r["serverInfo"] = ojson{{"name", config_.name}, {"version", config_.version}};
  if (typed_ && !config_.title.empty()) r["serverInfo"]["title"] = config_.title;
  if (!config_.instructions.empty()) r["instructions"] = config_.instructions;
  return r;
}

ojson SessionProtocol::tool_list() const {
  ojson tools = config_.list_tools();
  if (typed_results()) return tools;
  // Sessions older than typed results know neither a tool's own title nor its output
  // schema (the title stays in the annotations).
  for (auto& t : tools) {
    t.erase("title");
    t.erase("outputSchema");
  }
  return tools;
}

ojson SessionProtocol::run(const QueuedRequest& request, const std::atomic<bool>* cancelled,
                           const std::function<void(const ojson&)>& notify) {
  const ojson& id = request.id;
  // Stays outside the try block because call_tool turns a failing tool into a normal result marked
  // isError, not into a JSON-RPC error.
  if (request.method == "tools/call") return rpc_result(id, call_tool(request, cancelled, notify));
  try {
    if (request.method == "resources/list")
      return rpc_result(
          id, ojson{{"resources", without_titles(config_.list_resources(session_key_), typed_)}});
    if (request.method == "resources/read") {
      std::string uri = request.params["uri"].get<std::string>();
      return rpc_result(id, ojson{{"contents", config_.read_resource(uri, session_key_)}});
    }
    if (request.method == "completion/complete")
      return rpc_result(id, config_.complete(request.params, session_key_));
    if (request.method == "prompts/get") {
      // Arguments that are missing or not an object become an empty object, so the callback can
      // rely on the type.
      ojson args = request.params.contains("arguments") && request.params["arguments"].is_object()
                       ? request.params["arguments"]
                       : ojson::object();
      return rpc_result(id, config_.get_prompt(request.params["name"].get<std::string>(), args));
    }
  } catch (const ResourceNotFound& e) {
    ojson m = rpc_error(id, kResourceNotFound, e.what());
    // value() supplies empty text if the params have no uri or, as with completion, never needed
    // one.
    m["error"]["data"] = ojson{{"uri", request.params.value("uri", std::string())}};
    return m;
  } catch (const std::invalid_argument& e) {
    // The order of the handlers matters: std::invalid_argument is also a std::exception, and the
    // general handler would report it as an internal error.
    return rpc_error(id, kInvalidParams, e.what());
  } catch (const std::exception& e) {
    return rpc_error(id, kInternalError, sanitize_utf8(e.what()));
  }
  // Reached only if a method is queued for which there is no branch above.
  return rpc_error(id, kMethodNotFound, "Method not found: " + request.method);
}

ojson SessionProtocol::call_tool(const QueuedRequest& pending, const std::atomic<bool>* cancelled,
                                 const std::function<void(const ojson&)>& notify) {
  ToolCall call;
  call.name = pending.params["name"].get<std::string>();
  call.arguments = pending.params.contains("arguments") && pending.params["arguments"].is_object()
                       ? pending.params["arguments"]
                       : ojson::object();
  call.cancelled = cancelled;
  call.session_key = session_key_;
  call.structured = typed_;
  // Stays null when the client asked for no progress; the callback below then returns without
  // sending.
  ojson token;
  if (pending.params.contains("_meta") && pending.params["_meta"].is_object())
    token = pending.params["_meta"].value("progressToken", ojson());
  // notify is captured by reference, so a tool must not keep this callback after its call returns.
  // The token is copied.
  call.progress = [&notify, token](double progress, std::optional<double> total,
                                   const std::string& message) {
    if (token.is_null() || !notify) return;
    // A failure to send progress is swallowed so that it cannot abort the tool's work.
    try {
      ojson p{{"progressToken", token}, {"progress", progress}};
      if (total) p["total"] = *total;
      if (!message.empty()) p["message"] = message;
      notify(ojson{{"jsonrpc", "2.0"}, {"method", "notifications/progress"}, {"params", p}});
    } catch (...) {
    }
  };
  ToolResult answer;
  try {
    answer = config_.call_tool(call);
  } catch (const std::exception& e) {
    answer = ToolResult(std::string("[ERROR] ") + e.what());
    answer.is_error = true;
  } catch (...) {
    answer = ToolResult("[ERROR] unknown failure");
    answer.is_error = true;
  }
  // Sent before this function returns, so on a stream the client learns of the change ahead of the
  // answer.
  if (answer.resources_changed && config_.list_resources && notify) {
    try {
      notify(ojson{{"jsonrpc", "2.0"}, {"method", "notifications/resources/list_changed"}});
    } catch (...) {
    }
  }
  // JSON strings must be valid UTF-8, while a tool may return raw bytes, for instance from file
  // contents.
  ojson content = ojson::array({ojson{{"type", "text"}, {"text", sanitize_utf8(answer.text)}}});
  ojson result{{"content", std::move(content)}, {"isError", answer.is_error}};
  // The text is always sent; the structured form comes on top only for a session that knows it and
  // a call that succeeded.
  if (typed_results() && !answer.is_error && !answer.structured.is_null())
    result["structuredContent"] = std::move(answer.structured);
  return result;
}

namespace {

// Messages are handled on the reading thread, queued requests on the one worker;
// finish() belongs to the reading thread.
class Server {
 public:
  Server(const ServerConfig& config, std::ostream& out) : protocol_(config, ""), out_(out) {
    // Started in the constructor body, when the members declared after worker_ already exist; in
    // the initialiser list the thread could use mu_ and cv_ too early.
    worker_ = std::thread([this] { run_calls(); });
  }

  // Must be called once before the object goes away, since destroying a thread not yet joined ends
  // the process. The worker still runs the calls left in the queue.
  void finish() EXCLUDES(mu_) {
    {
      MutexLock lock(mu_);
      closing_ = true;
    }
    cv_.notify_all();
    // The lock is released by now; holding it here would block the worker, which needs it to leave
    // its loop.
    worker_.join();
  }

  void handle_line(const std::string& line) {
    ojson message;
    try {
      message = parse_json(line);
    } catch (const std::exception& e) {
      out_.write(rpc_error(nullptr, kParseError, std::string("Parse error: ") + e.what()));
      return;
    }
    if (message.is_array()) {
      // A batch: each element is handled as if it came alone.
      if (message.empty()) out_.write(rpc_error(nullptr, kInvalidRequest, "Invalid Request"));
      // Replies of a batch go out one by one as they are ready, not gathered in an array; for an
      // empty batch the loop does nothing.
      for (const auto& m : message) handle_message(m);
      return;
    }
    handle_message(message);
  }

 private:
  void handle_message(const ojson& m) EXCLUDES(mu_) {
    SessionProtocol::Outcome outcome = protocol_.handle(m);
    if (outcome.reply) out_.write(*outcome.reply);
    if (outcome.cancel) cancel(*outcome.cancel);
    if (outcome.queued) {
      MutexLock lock(mu_);
      calls_.push_back(std::move(*outcome.queued));
      cv_.notify_one();
    }
  }

  void cancel(const ojson& request_id) EXCLUDES(mu_) {
    if (request_id.is_null()) return;
    MutexLock lock(mu_);
    // Keys are compared as JSON text, so the number 1 and the string "1" are different ids.
    std::string key = id_key(request_id);
    if (running_ && id_key(running_id_) == key) {
      // A running call is only asked to stop: the tool has to poll the flag, and run_calls drops
      // its answer either way.
      running_cancelled_ = true;
      return;
    }
    for (auto it = calls_.begin(); it != calls_.end(); ++it) {
      if (id_key(it->id) == key) {
        // A call still waiting is removed, so it never runs and gets no answer. An id that matches
        // nothing is ignored.
        calls_.erase(it);
        return;
      }
    }
  }

  void run_calls() EXCLUDES(mu_) {
    while (true) {
      QueuedRequest call;
      {
        MutexLock lock(mu_);
        while (!closing_ && calls_.empty()) cv_.wait(mu_);
        // The wait ends with an empty queue only when closing_ is set, so remaining calls are
        // served before the thread leaves.
        if (calls_.empty()) return;
        call = std::move(calls_.front());
        calls_.pop_front();
        // Set under the same lock as the removal from the queue, so cancel finds the call either
        // waiting or running, never in between.
        running_ = true;
        running_id_ = call.id;
        // Reset before the call starts, or a cancel meant for the previous call would hit this
        // one.
        running_cancelled_ = false;
      }
      // Runs without the lock, so the reading thread can queue and cancel meanwhile.
      ojson answer =
          protocol_.run(call, &running_cancelled_, [this](const ojson& n) { out_.write(n); });
      bool cancelled;
      {
        MutexLock lock(mu_);
        // Read together with clearing running_: a cancel that comes before this drops the answer,
        // and a later one no longer finds the call.
        cancelled = running_cancelled_;
        running_ = false;
      }
      if (!cancelled) out_.write(answer);
    }
  }

  SessionProtocol protocol_;
  JsonLineWriter out_;
  std::thread worker_;
  Mutex mu_;
  // The _any variant is needed because it waits on the project's own Mutex, not on a
  // std::unique_lock.
  std::condition_variable_any cv_;
  std::deque<QueuedRequest> calls_ GUARDED_BY(mu_);
  bool closing_ GUARDED_BY(mu_) = false;
  bool running_ GUARDED_BY(mu_) = false;
  ojson running_id_ GUARDED_BY(mu_);
  // Written under mu_; atomic because the running tool polls it without the lock.
  std::atomic<bool> running_cancelled_{false};
};

}  // namespace

int serve(const ServerConfig& config, std::istream& in, std::ostream& out) {
  // Reads must never flush `out` behind the output lock's back (std::cin is tied to
  // std::cout by default).
  in.tie(nullptr);
  Server server(config, out);
  std::string line;
  while (std::getline(in, line)) {
    // Removes a carriage return left by CRLF line ends; blank lines are skipped and not reported
    // as parse errors.
    std::string text = trim(line);
    if (text.empty()) continue;
    server.handle_line(text);
  }
  // Reached at the end of input; waits until the queued calls are answered.
  server.finish();
  return 0;
}

}  // namespace zephol::mcp
