// Test support: a hosted-workspace stand-in on 127.0.0.1 that records every request and
// answers what the test sets per path. Thread-safe: the server's threads record while the
// test sets answers and reads what was seen.
#pragma once

#include <httplib.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "util/mutex.h"

namespace zephol::shell::testing {

class WorkspaceServiceStandIn {
 public:
  struct Seen {
    std::string method, path, body, authorization, content_type;
  };

  WorkspaceServiceStandIn() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      MutexLock l(mu_);
      seen_.push_back({req.method, req.path, req.body, req.get_header_value("Authorization"),
                       req.get_header_value("Content-Type")});
      auto it = answers_.find(req.path);
      res.set_content(it == answers_.end() ? R"({"ok":false,"reason":"not_found"})" : it->second,
                      "application/json");
    };
    server_.Post(".*", handle);
    server_.Get(".*", handle);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~WorkspaceServiceStandIn() {
    server_.stop();
    thread_.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void answer(const std::string& path, const std::string& body) EXCLUDES(mu_) {
    MutexLock l(mu_);
    answers_[path] = body;
  }
  std::vector<Seen> seen() EXCLUDES(mu_) {
    MutexLock l(mu_);
    return seen_;
  }
  void forget_seen() EXCLUDES(mu_) {
    MutexLock l(mu_);
    seen_.clear();
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  Mutex mu_;
  std::map<std::string, std::string> answers_ GUARDED_BY(mu_);
  std::vector<Seen> seen_ GUARDED_BY(mu_);
};

}  // namespace zephol::shell::testing
