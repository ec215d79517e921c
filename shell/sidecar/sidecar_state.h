// The engine process manager: keeps one `zephol-sidecar` child in bridge mode and is
// the only road from the interface to it. `call` writes one JSON request line with a
// fresh id to the engine's standard input and waits for the reply line with that id.
//
// Threads: per engine process one writer thread (drains a bounded queue of 64 lines
// into the child's stdin) and one reader thread (matches stdout replies to waiting
// callers by id, copies stderr lines to our diagnostics, notices the end of the
// process). Callers queue their line under a fair lock, so lines reach the engine in
// arrival order; they then wait for their own reply without holding that lock, so a
// slow method (a clone, a push) never holds up a cheap one. Replies are matched by
// id, never by position.
//
// Lock order: the start lock before the input lock before the pending-map lock.
// Thread-safe. Exactly one instance per application; not copyable.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sidecar/ticket_lock.h"
#include "util/json.h"

namespace zephol::shell {

// What the manager needs from the application.
struct AppHandle {
  // The application's resource directory (packaged mode looks for
  // <dir>/sidecar/zephol-sidecar). Throws std::exception with a description when it
  // cannot be resolved.
  std::function<std::filesystem::path()> resource_dir;
  // Sends an event to every window of the interface.
  std::function<void(const std::string& name, const json& payload)> emit;
};

struct SidecarOptions {
  // Receives each diagnostic without the "[sidecar] " prefix; defaults to log_line.
  std::function<void(const std::string&)> log;
  // How long a call of `method` waits for its reply, counted from queueing its line.
  std::function<std::chrono::milliseconds(std::string_view method)> time_limit;
};

// 15 s for ordinary methods; longer than the engine's own limits for the methods that
// run git against a remote or ask a language model.
std::chrono::milliseconds default_time_limit(std::string_view method);

// The program and arguments that start the engine, by ZEPHOL_DEV / ZEPHOL_INTERPRETER /
// ZEPHOL_SIDECAR_PATH or the packaged layout. Logs the mode line. Throws zephol::Error
// ("resource_dir unavailable: ...").
struct EngineLaunch {
  std::string program;
  std::vector<std::string> args;
};
EngineLaunch locate_engine(const AppHandle& app, const std::function<void(const std::string&)>& log);

class SidecarState {
 public:
  explicit SidecarState(AppHandle app, SidecarOptions options = {});
  ~SidecarState();
  SidecarState(const SidecarState&) = delete;
  SidecarState& operator=(const SidecarState&) = delete;

  // Starts the engine unless it runs. Throws zephol::Error with the failure text.
  void ensure_spawned() EXCLUDES(input_lock_);

  // One exchange with the engine: the reply's result, or zephol::Error with the
  // engine's message or one of the manager's own failure texts. `params` null or
  // absent both go out as null. Member order is kept both ways.
  ojson call(const std::string& method, const ojson& params = nullptr) EXCLUDES(input_lock_);
  // The same exchange, the result as the exact JSON text the engine wrote.
  std::string call_text(const std::string& method, const ojson& params = nullptr)
      EXCLUDES(input_lock_);

  // Starts the engine in the background; a failure is logged and the first call
  // tries again.
  void prewarm();

  struct Shared;
  struct Process;

 private:
  std::shared_ptr<Shared> shared_;
  std::atomic<uint64_t> next_id_{1};
  TicketLock input_lock_;  // fair: lines are queued in arrival order
  std::shared_ptr<Process> input_ GUARDED_BY(input_lock_);
};

}  // namespace zephol::shell
