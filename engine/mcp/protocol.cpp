/*
 * Splits a JSON-RPC session between two threads: the reading thread parses lines and answers
 * everything except valid tools/call requests, which pass through a queue to one worker. Both
 * write to the same line writer, so a ping can be answered before a call that arrived earlier. The
 * queue, the closing flag and the record of the running call are shared under one mutex. At the
 * end of input the closing flag is set, and the worker leaves once the queue is empty.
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

namespace {

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;

ojson result_message(const ojson& id, ojson result) {
  ojson m;
  m["jsonrpc"] = "2.0";
  m["id"] = id;
  m["result"] = std::move(result);
  return m;
}

ojson error_message(const ojson& id, int code, const std::string& message) {
  ojson m;
  m["jsonrpc"] = "2.0";
  m["id"] = id;
  m["error"] = ojson{{"code", code}, {"message", message}};
  return m;
}

// The id of a request as a comparable key.
std::string id_key(const ojson& id) { return dump_compact(id); }

struct PendingCall {
  ojson id;
  ojson params;
};

// Messages are handled on the reading thread, calls on the one worker; finish() belongs
// to the reading thread.
class Server {
 public:
  // The thread starts in the body, not in the initialiser list: the mutex, condition variable and
  // queue are declared after worker_ and would not exist yet when run_calls touched them.
  Server(const ServerConfig& config, std::ostream& out) : config_(config), out_(out) {
    worker_ = std::thread([this] { run_calls(); });
  }

  // Lets the worker finish what is queued, then joins it. It must run exactly once before the
  // server is destroyed: destroying a joinable std::thread ends the process, and a second join
  // throws.
  void finish() EXCLUDES(mu_) {
    {
      MutexLock lock(mu_);
      closing_ = true;
    }
    cv_.notify_all();
    worker_.join();
  }

  void handle_line(const std::string& line) {
    ojson message;
    try {
      message = ojson::parse(line);
    } catch (const std::exception& e) {
      // The id is null because an unparsable line gives no id to answer to.
      out_.write(error_message(nullptr, kParseError, std::string("Parse error: ") + e.what()));
      return;
    }
    if (message.is_array()) {
      // A batch: each element is handled as if it came alone.
      if (message.empty()) out_.write(error_message(nullptr, kInvalidRequest, "Invalid Request"));
      // Answers to a batch leave as separate lines, not as one array; an empty batch has had its
      // single error above.
      for (const auto& m : message) handle_message(m);
      return;
    }
    handle_message(message);
  }

 private:
  void handle_message(const ojson& m) EXCLUDES(mu_) {
    if (!m.is_object() || !m.contains("method") || !m["method"].is_string()) {
      // A response from the client (we send no requests) or a malformed message.
      if (m.is_object() && (m.contains("result") || m.contains("error"))) return;
      ojson id = m.is_object() && m.contains("id") ? m["id"] : ojson(nullptr);
      out_.write(error_message(id, kInvalidRequest, "Invalid Request"));
      return;
    }
    const std::string method = m["method"].get<std::string>();
    // A null id counts as no id, so such a message is treated as a notification and gets no
    // answer, not even an error.
    const bool is_request = m.contains("id") && !m["id"].is_null();
    ojson params = m.contains("params") ? m["params"] : ojson::object();
    if (!params.is_object()) {
      if (is_request) out_.write(error_message(m["id"], kInvalidParams, "Invalid params"));
      return;
    }
    if (!is_request) {
      if (method == "notifications/cancelled") cancel(params.value("requestId", ojson()));
      return;  // notifications/initialized and others need no answer
    }
    const ojson& id = m["id"];
    if (method == "initialize") {
      out_.write(result_message(id, initialize_result(params)));
    } else if (method == "ping") {
      out_.write(result_message(id, ojson::object()));
    } else if (method == "tools/list") {
      out_.write(result_message(id, ojson{{"tools", config_.list_tools()}}));
    } else if (method == "tools/call") {
      // The name is checked here because run_one reads it as a string outside its try block; an
      // exception there would escape the worker thread and end the process.
      if (!params.contains("name") || !params["name"].is_string()) {
        out_.write(error_message(id, kInvalidParams, "Invalid params: tools/call needs a tool name"));
        return;
      }
      MutexLock lock(mu_);
      calls_.push_back({id, params});
      cv_.notify_one();
    } else {
      out_.write(error_message(id, kMethodNotFound, "Method not found: " + method));
    }
  }

  ojson initialize_result(const ojson& params) {
    // The type is checked on the raw JSON value before it is read as text, so a number or a
    // missing version becomes an empty string and is answered with the latest version.
    std::string requested = params.value("protocolVersion", ojson("")).is_string()
                                ? params.value("protocolVersion", std::string())
                                : std::string();
    bool supported = false;
    for (const auto& v : kSupportedProtocolVersions) supported = supported || v == requested;
    ojson r;
    r["protocolVersion"] = supported ? requested : kLatestProtocolVersion;
    r["capabilities"] = ojson{{"experimental", ojson::object()},
                              {"tools", ojson{{"listChanged", false}}}};
    r["serverInfo"] = ojson{{"name", config_.name}, {"version", config_.version}};
    return r;
  }

  // Ids are compared in serialised form, so the number 2 and the string "2" stay different. A
  // running call only gets its flag set; a queued one is removed. An unknown id is ignored.
  void cancel(const ojson& request_id) EXCLUDES(mu_) {
    if (request_id.is_null()) return;
    MutexLock lock(mu_);
    std::string key = id_key(request_id);
    if (running_ && id_key(running_id_) == key) {
      running_cancelled_ = true;
      return;
    }
    for (auto it = calls_.begin(); it != calls_.end(); ++it) {
      if (id_key(it->id) == key) {
        calls_.erase(it);
        return;
      }
    }
  }

  void run_calls() EXCLUDES(mu_) {
    while (true) {
      PendingCall call;
      {
        MutexLock lock(mu_);
        while (!closing_ && calls_.empty()) cv_.wait(mu_);
        // An empty queue after the wait means closing_ is set; with calls still queued the loop
        // goes on even while closing.
        if (calls_.empty()) return;
        call = std::move(calls_.front());
        calls_.pop_front();
        // Recorded under the same lock as the pop, so cancel() finds a call either in the queue or
        // as the running one, with no gap between.
        running_ = true;
        running_id_ = call.id;
        running_cancelled_ = false;
      }
      ojson answer = run_one(call);
      bool cancelled;
      {
        // The flag is read and running_ cleared in one step: a cancellation that arrives later no
        // longer touches this call, and its answer goes out.
        MutexLock lock(mu_);
        cancelled = running_cancelled_;
        running_ = false;
      }
      if (!cancelled) out_.write(result_message(call.id, answer));
    }
  }

  // Turns a tool failure into ordinary answer text, so an exception from the tool does not stop
  // the worker; isError stays false in that case too.
  ojson run_one(const PendingCall& pending) {
    ToolCall call;
    call.name = pending.params["name"].get<std::string>();
    call.arguments = pending.params.contains("arguments") && pending.params["arguments"].is_object()
                         ? pending.params["arguments"]
                         : ojson::object();
    // One flag serves all calls, which works because only one runs at a time and run_calls resets
    // it before each.
    call.cancelled = &running_cancelled_;
    ojson token;
    if (pending.params.contains("_meta") && pending.params["_meta"].is_object())
      token = pending.params["_meta"].value("progressToken", ojson());
    call.progress = [this, token](double progress, std::optional<double> total,
                                  const std::string& message) {
      if (token.is_null()) return;
      try {
        ojson p{{"progressToken", token}, {"progress", progress}};
        if (total) p["total"] = *total;
        if (!message.empty()) p["message"] = message;
        out_.write(ojson{{"jsonrpc", "2.0"}, {"method", "notifications/progress"}, {"params", p}});
      } catch (...) {
      }
    };
    std::string text;
    try {
      text = config_.call_tool(call);
    } catch (const std::exception& e) {
      text = std::string("[ERROR] ") + e.what();
    } catch (...) {
      text = "[ERROR] unknown failure";
    }
    // Tool text can hold arbitrary bytes while JSON must be UTF-8, hence the pass through
    // sanitize_utf8.
    ojson content = ojson::array({ojson{{"type", "text"}, {"text", sanitize_utf8(text)}}});
    return ojson{{"content", content}, {"isError", false}};
  }

  const ServerConfig& config_;
  JsonLineWriter out_;
  std::thread worker_;
  Mutex mu_;
  // The _any variant is needed because the wait is on Mutex itself, not on a
  // std::unique_lock<std::mutex>.
  std::condition_variable_any cv_;
  std::deque<PendingCall> calls_ GUARDED_BY(mu_);
  bool closing_ GUARDED_BY(mu_) = false;
  bool running_ GUARDED_BY(mu_) = false;
  // Meaningful only while running_ is true; the last id stays here afterwards.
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
    std::string text = trim(line);
    if (text.empty()) continue;
    server.handle_line(text);
  }
  server.finish();
  return 0;
}

}  // namespace zephol::mcp
