// The loopback host: serves the embedded interface and carries the interface's commands
// and the shell's events, on 127.0.0.1 at a random port.
//
//   POST /ipc/<command>   header X-Zephol-Token; body = the arguments object;
//                         200 {"ok":true,"result":...} or {"ok":false,"error":"..."}
//   GET  /ipc/events?token=...   Server-Sent Events ("event: <name>\ndata: <json>\n\n")
//   GET  anything else    an embedded file, or index.html (the interface routes itself)
//
// Nothing else on the machine can drive it: every request needs the per-run token (the
// page takes it from its address and the host remembers it in a cookie for the page's
// own files), and a Host other than 127.0.0.1:<port> / localhost:<port> or a foreign
// Origin is refused (against DNS rebinding and cross-site requests).
// Thread-safe; requests are served on a pool of threads. start() and stop() belong to
// the owner's thread; emit() and listener_count() may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "util/json.h"
#include "util/mutex.h"

namespace httplib {
class Server;
}

namespace zephol::shell {

class CommandRouter;

class HttpHost {
 public:
  explicit HttpHost(const CommandRouter& router);
  ~HttpHost();
  HttpHost(const HttpHost&) = delete;
  HttpHost& operator=(const HttpHost&) = delete;

  // Binds 127.0.0.1 and serves on background threads: on `preferred_port` when it is
  // free (the page keeps its origin, and with it its local storage, across runs),
  // otherwise on a port the system picks. Throws zephol::Error.
  void start(int preferred_port = 0);
  void stop() EXCLUDES(events_mu_);

  int port() const { return port_; }
  const std::string& token() const { return token_; }
  std::string origin() const;  // http://127.0.0.1:<port>
  std::string url() const;     // the page address with the token

  // Sends an event to every connected events listener.
  void emit(const std::string& name, const json& payload) EXCLUDES(events_mu_);
  // How many events listeners are connected (the interface is up when there is one).
  size_t listener_count() const EXCLUDES(events_mu_);

 private:
  void install_routes();
  bool has_messages_locked(uint64_t listener) const REQUIRES(events_mu_);

  const CommandRouter& router_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::string token_;

  mutable Mutex events_mu_;
  std::condition_variable_any events_cv_;
  // The messages waiting for each connected events listener, by its number.
  std::map<uint64_t, std::deque<std::string>> listeners_ GUARDED_BY(events_mu_);
  uint64_t next_listener_ GUARDED_BY(events_mu_) = 0;
  bool stopping_ GUARDED_BY(events_mu_) = false;
};

// 32 random bytes as hex, from the kernel's generator.
std::string random_token();

}  // namespace zephol::shell
