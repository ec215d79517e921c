#include "bridge/bridge.h"

#include <condition_variable>
#include <deque>
#include <istream>
#include <ostream>
#include <thread>
#include <vector>

#include "util/json_lines.h"
#include "util/log.h"
#include "util/mutex.h"
#include "util/text.h"

namespace zephol {

namespace {

ojson error_response(const ojson& id, int code, const std::string& message) {
  ojson r;
  r["jsonrpc"] = "2.0";
  r["id"] = id;
  r["error"] = ojson{{"code", code}, {"message", message}};
  return r;
}

using Output = JsonLineWriter;

// A fixed pool of workers over one queue; drain() waits until every queued job ran.
// submit() and drain() belong to the owner's thread; jobs run on the workers.
class WorkerPool {
 public:
  explicit WorkerPool(int n) {
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { loop(); });
  }
  ~WorkerPool() { drain(); }
  void submit(std::function<void()> job) EXCLUDES(mu_) {
    {
      MutexLock lock(mu_);
      jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
  }
  void drain() EXCLUDES(mu_) {
    {
      MutexLock lock(mu_);
      if (stopping_) return;
      stopping_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  void loop() EXCLUDES(mu_) {
    while (true) {
      std::function<void()> job;
      {
        MutexLock lock(mu_);
        while (!stopping_ && jobs_.empty()) cv_.wait(mu_);
        if (jobs_.empty()) return;  // stopping and nothing left
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }
  std::vector<std::thread> threads_;  // the owner's thread only
  Mutex mu_;
  std::condition_variable_any cv_;
  std::deque<std::function<void()>> jobs_ GUARDED_BY(mu_);
  bool stopping_ GUARDED_BY(mu_) = false;
};

void handle_request(const Registry& registry, const ojson& request, Output& output) {
  ojson id = nullptr;
  if (auto it = request.find("id"); it != request.end()) id = *it;
  std::string method;
  if (auto it = request.find("method"); it != request.end() && !it->is_null()) {
    method = it->is_string() ? it->get<std::string>() : dump_compact(*it);
  }
  ojson params = ojson::object();
  if (auto it = request.find("params"); it != request.end()) params = *it;
  try {
    // Written as dump_compact of {"jsonrpc", "id", "result"} would write it, around an
    // answer that may already be text.
    std::shared_ptr<const std::string> result = registry.dispatch_text(method, params);
    std::string head = "{\"jsonrpc\":\"2.0\",\"id\":" + dump_compact(id) + ",\"result\":";
    std::string line;
    line.reserve(head.size() + result->size() + 2);
    line.append(head).append(*result).append("}\n");
    output.write_line(line);
  } catch (const std::exception& e) {
    log_line("method '" + method + "' failed: " + e.what());
    output.write(error_response(id, -32000, e.what()));
  } catch (...) {
    log_line("method '" + method + "' failed with an unknown error");
    output.write(error_response(id, -32000, "Internal error"));
  }
}

}  // namespace

void run_bridge(const Registry& registry, std::istream& in, std::ostream& out) {
  // A tied input stream flushes its output stream before every read, from this thread and
  // outside the output lock, while workers write responses: untie it (std::cin is tied to
  // std::cout by default).
  in.tie(nullptr);
  Output output(out);
  WorkerPool pool(kBridgeWorkers);
  std::string line;
  while (std::getline(in, line)) {
    std::string text = trim(line);
    if (text.empty()) continue;
    ojson request;
    try {
      request = parse_json(text);
    } catch (const std::exception& e) {
      output.write(error_response(nullptr, -32700, std::string("Parse error: ") + e.what()));
      continue;
    }
    if (!request.is_object()) {
      // Outside the protocol, but silence would leave a caller waiting forever.
      output.write(error_response(nullptr, -32000, "Invalid request: expected a JSON object"));
      continue;
    }
    pool.submit([&registry, &output, req = std::move(request)] {
      handle_request(registry, req, output);
    });
  }
  pool.drain();
}

}  // namespace zephol
