#include "sidecar/sidecar_state.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "sidecar/line_queue.h"
#include "util/error.h"
#include "util/log.h"
#include "util/mutex.h"
#include "util/process.h"
#include "util/text.h"

#ifndef ZEPHOL_DEFAULT_SIDECAR_PATH
#define ZEPHOL_DEFAULT_SIDECAR_PATH "engine/zephol-sidecar"
#endif

namespace zephol::shell {

namespace {

constexpr size_t kQueueCapacity = 64;

// One reply slot: answered at most once, with a value, a failure text, or "dropped".
struct Slot {
  enum class State { kWaiting, kValue, kFailure, kDropped };
  Mutex mu;
  std::condition_variable_any cv;
  State state GUARDED_BY(mu) = State::kWaiting;
  std::string value GUARDED_BY(mu);  // the result as JSON text
  std::string failure GUARDED_BY(mu);

  void answer(State s, std::string v, std::string text) EXCLUDES(mu) {
    {
      MutexLock guard(mu);
      if (state != State::kWaiting) return;
      state = s;
      value = std::move(v);
      failure = std::move(text);
    }
    cv.notify_all();
  }
};

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

std::string limit_text(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + "s";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1fs", static_cast<double>(limit.count()) / 1000.0);
  return buf;
}

}  // namespace

struct SidecarState::Shared {
  AppHandle app;
  std::function<void(const std::string&)> log;
  std::function<std::chrono::milliseconds(std::string_view)> time_limit;

  Mutex pending_mu;
  std::map<uint64_t, std::shared_ptr<Slot>> pending GUARDED_BY(pending_mu);

  TicketLock spawned_lock;  // also serialises starts
  bool spawned GUARDED_BY(spawned_lock) = false;

  std::atomic<bool> closing{false};
  Mutex threads_mu;
  std::condition_variable_any threads_cv;
  int live_threads GUARDED_BY(threads_mu) = 0;

  void thread_started() EXCLUDES(threads_mu) {
    MutexLock guard(threads_mu);
    ++live_threads;
  }
  void thread_ended() EXCLUDES(threads_mu) {
    {
      MutexLock guard(threads_mu);
      --live_threads;
    }
    threads_cv.notify_all();
  }

  // Removes `id` from the map; returns its slot if present.
  std::shared_ptr<Slot> take_locked(uint64_t id) REQUIRES(pending_mu) {
    auto it = pending.find(id);
    if (it == pending.end()) return nullptr;
    auto slot = it->second;
    pending.erase(it);
    return slot;
  }
};

struct SidecarState::Process {
  explicit Process(Shared& shared) : owner(shared) {}

  // The manager's state; every holder of a process holds it too. The pending map is
  // reached through here next to `ids`, so the analysis can see they share one lock.
  Shared& owner;
  pid_t pid = -1;
  int stdin_fd = -1;   // owned by the writer thread
  int stdout_fd = -1;  // owned by the reader thread
  int stderr_fd = -1;  // owned by the reader thread
  std::shared_ptr<LineQueue> queue = std::make_shared<LineQueue>(kQueueCapacity);
  // Under the pending-map lock, so a request is either on this list when the process
  // ends or sees `ended` and is never written.
  std::set<uint64_t> ids GUARDED_BY(owner.pending_mu);  // requests written here
  bool ended GUARDED_BY(owner.pending_mu) = false;

  // Removes `id` from the pending map and from this process's list; its slot if present.
  std::shared_ptr<Slot> take(uint64_t id) EXCLUDES(owner.pending_mu) {
    MutexLock guard(owner.pending_mu);
    ids.erase(id);
    return owner.take_locked(id);
  }
};

std::chrono::milliseconds default_time_limit(std::string_view method) {
  using std::chrono::seconds;
  // The engine gives git clone 300 s; fetch and push 120 s each (a sync runs both);
  // the remote status fetch 30 s; the briefing request 30 s.
  if (method == "space.clone_remote") return seconds(330);
  if (method == "remote.sync" || method == "space.git_sync" || method == "space.attach_remote")
    return seconds(270);
  if (method == "space.remote_status" || method == "brief.generate") return seconds(60);
  // An import writes one commit per thousand entities; a large folder of notes takes minutes.
  if (method == "import.run") return seconds(600);
  return seconds(15);
}

EngineLaunch locate_engine(const AppHandle& app,
                           const std::function<void(const std::string&)>& log) {
  EngineLaunch launch;
  if (env_text("ZEPHOL_DEV")) {
    std::string script = env_text("ZEPHOL_SIDECAR_PATH").value_or(ZEPHOL_DEFAULT_SIDECAR_PATH);
    if (auto interpreter = env_text("ZEPHOL_INTERPRETER")) {
      launch.program = *interpreter;
      launch.args = {script};
      log("DEV mode: " + *interpreter + " " + script);
    } else {
      // The engine is a native program: without an interpreter it runs directly.
      launch.program = script;
      log("DEV mode: " + script);
    }
    return launch;
  }
  std::filesystem::path dir;
  try {
    if (!app.resource_dir) throw std::runtime_error("no application handle");
    dir = app.resource_dir();
  } catch (const std::exception& e) {
    throw Error(std::string("resource_dir unavailable: ") + e.what());
  }
  std::filesystem::path path = dir / "sidecar" / "zephol-sidecar";
  log("onedir resource path: " + sanitize_utf8(path.string()));
  ::chmod(path.c_str(), 0755);  // a failure (read-only install) is of no consequence
  launch.program = sanitize_utf8(path.string());
  return launch;
}

SidecarState::SidecarState(AppHandle app, SidecarOptions options)
    : shared_(std::make_shared<Shared>()) {
  shared_->app = std::move(app);
  shared_->log = options.log ? std::move(options.log)
                             : std::function<void(const std::string&)>(log_line);
  shared_->time_limit = options.time_limit ? std::move(options.time_limit)
                                           : std::function<std::chrono::milliseconds(
                                                 std::string_view)>(default_time_limit);
  // A write to an engine that has gone must fail with EPIPE, not end the shell.
  ::signal(SIGPIPE, SIG_IGN);
}

SidecarState::~SidecarState() {
  shared_->closing = true;
  {
    TicketLockGuard guard(input_lock_);
    // Closing the queue ends the writer, which closes the engine's input; the engine
    // then ends on its own.
    if (input_) input_->queue->close();
  }
  // The threads own shared references and can outlive us; give them a moment so a
  // test process does not end under their feet.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  MutexLock guard(shared_->threads_mu);
  while (shared_->live_threads != 0 &&
         shared_->threads_cv.wait_until(shared_->threads_mu, deadline) != std::cv_status::timeout) {
  }
}

namespace {

void writer_loop(std::shared_ptr<SidecarState::Shared> shared,
                 std::shared_ptr<SidecarState::Process> proc);
void reader_loop(std::shared_ptr<SidecarState::Shared> shared,
                 std::shared_ptr<SidecarState::Process> proc);

}  // namespace

void SidecarState::ensure_spawned() {
  TicketLockGuard start_guard(shared_->spawned_lock);
  if (shared_->spawned) return;

  EngineLaunch launch = locate_engine(shared_->app, shared_->log);

  std::vector<std::string> argv = {launch.program};
  argv.insert(argv.end(), launch.args.begin(), launch.args.end());
  SpawnResult started = spawn_process(argv);
  if (started.error != 0)
    throw Error("Failed to spawn sidecar: " + launch.program + ": " + std::strerror(started.error));

  auto proc = std::make_shared<Process>(*shared_);
  proc->pid = started.process.pid;
  proc->stdin_fd = started.process.stdin_fd;
  proc->stdout_fd = started.process.stdout_fd;
  proc->stderr_fd = started.process.stderr_fd;

  shared_->thread_started();
  std::thread(writer_loop, shared_, proc).detach();
  shared_->thread_started();
  std::thread(reader_loop, shared_, proc).detach();

  std::shared_ptr<Process> previous;
  {
    TicketLockGuard input_guard(input_lock_);
    previous = std::move(input_);
    input_ = proc;
  }
  if (previous) previous->queue->close();
  shared_->spawned = true;
}

ojson SidecarState::call(const std::string& method, const ojson& params) {
  return ojson::parse(call_text(method, params));
}

std::string SidecarState::call_text(const std::string& method, const ojson& params) {
  ensure_spawned();

  ojson request;
  request["id"] = 0;  // placeholder keeps "id" the first member
  request["jsonrpc"] = "2.0";
  request["method"] = method;
  request["params"] = params.is_discarded() ? ojson() : params;

  auto slot = std::make_shared<Slot>();
  std::shared_ptr<Process> proc;
  std::chrono::steady_clock::time_point queued_at;
  uint64_t id = 0;
  {
    TicketLockGuard input_guard(input_lock_);
    // Taking the id under the fair lock makes ids rise in the order lines are written.
    id = next_id_.fetch_add(1);
    request["id"] = id;
    std::string line = dump_compact(request) + "\n";
    proc = input_;
    if (!proc) throw Error("Sidecar not running");
    {
      // The slot exists before the line is written, so a fast reply is never lost.
      MutexLock guard(proc->owner.pending_mu);
      if (proc->ended) throw Error("Sidecar response channel closed");
      proc->owner.pending[id] = slot;
      proc->ids.insert(id);
    }
    if (!proc->queue->push(std::move(line))) {
      proc->take(id);
      throw Error("Failed to send to sidecar");
    }
    queued_at = std::chrono::steady_clock::now();
  }

  const auto limit = shared_->time_limit(method);
  const auto deadline = queued_at + limit;
  bool answered;
  {
    MutexLock guard(slot->mu);
    while (slot->state == Slot::State::kWaiting &&
           slot->cv.wait_until(slot->mu, deadline) != std::cv_status::timeout) {
    }
    answered = slot->state != Slot::State::kWaiting;
  }
  if (!answered) proc->take(id);
  MutexLock guard(slot->mu);
  // A reply that landed between the time-out and the removal still counts.
  if (slot->state == Slot::State::kWaiting) {
    slot->state = Slot::State::kDropped;
    throw Error("Sidecar request timed out (" + limit_text(limit) + ")");
  }
  switch (slot->state) {
    case Slot::State::kValue:
      return std::move(slot->value);
    case Slot::State::kFailure:
      throw Error(slot->failure);
    default:
      throw Error("Sidecar response channel closed");
  }
}

void SidecarState::prewarm() {
  std::thread([this, shared = shared_] {
    try {
      ensure_spawned();
    } catch (const std::exception& e) {
      shared->log(std::string("prewarm failed (will spawn lazily): ") + e.what());
    }
  }).detach();
}

namespace {

void writer_loop(std::shared_ptr<SidecarState::Shared> shared,
                 std::shared_ptr<SidecarState::Process> proc) {
  while (auto line = proc->queue->pop()) {
    const char* p = line->data();
    size_t left = line->size();
    bool failed = false;
    while (left > 0) {
      ssize_t w = ::write(proc->stdin_fd, p, left);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        shared->log("stdin write error (pid=" + std::to_string(proc->pid) +
                    "): " + std::strerror(errno));
        failed = true;
        break;
      }
      p += w;
      left -= static_cast<size_t>(w);
    }
    if (failed) {
      proc->queue->close(/*discard=*/true);
      break;
    }
  }
  ::close(proc->stdin_fd);
  shared->thread_ended();
}

// Splits a byte stream into lines at line feeds, dropping a carriage return before one.
class LineSplitter {
 public:
  template <typename F>
  void feed(const char* data, size_t n, F&& on_line) {
    buffer_.append(data, n);
    size_t start = 0;
    for (size_t nl; (nl = buffer_.find('\n', start)) != std::string::npos; start = nl + 1) {
      size_t end = nl;
      if (end > start && buffer_[end - 1] == '\r') --end;
      on_line(sanitize_utf8(std::string_view(buffer_).substr(start, end - start)));
    }
    buffer_.erase(0, start);
  }
  template <typename F>
  void finish(F&& on_line) {
    if (!buffer_.empty()) on_line(sanitize_utf8(buffer_));
    buffer_.clear();
  }

 private:
  std::string buffer_;
};

std::optional<uint64_t> reply_id(std::string_view text) {
  ojson id = ojson::parse(text, nullptr, /*allow_exceptions=*/false);
  if (id.is_number_unsigned()) return id.get<uint64_t>();
  if (id.is_number_integer() && id.get<int64_t>() >= 0)
    return static_cast<uint64_t>(id.get<int64_t>());
  return std::nullopt;
}

// The reply's result is passed on as the text the engine wrote: a large answer is never
// parsed and written again here.
void handle_reply_line(SidecarState::Process& proc, const std::string& raw) {
  std::string_view text = raw;
  std::optional<JsonMemberTexts> members = object_member_texts(text);
  if (!members) return;
  auto member = [&](std::string_view name) -> std::optional<std::string_view> {
    // The last of a repeated name wins, as it does in a parsed object.
    std::optional<std::string_view> found;
    for (const auto& [key, value] : *members)
      if (key == name) found = value;
    return found;
  };
  auto id_text = member("id");
  if (!id_text) return;
  auto id = reply_id(*id_text);
  if (!id) return;
  auto slot = proc.take(*id);
  if (!slot) return;  // its caller gave up, or an id we never sent
  if (auto error_text = member("error")) {
    ojson error = ojson::parse(*error_text);
    if (error.is_object() && error.contains("message") && error["message"].is_string())
      slot->answer(Slot::State::kFailure, {}, error["message"].get<std::string>());
    else
      slot->answer(Slot::State::kFailure, {}, "Unknown error");
  } else {
    auto result = member("result");
    slot->answer(Slot::State::kValue, result ? std::string(*result) : "null", {});
  }
}

std::string describe_end(int status) {
  std::string code = "none", sig = "none";
  if (WIFEXITED(status)) code = std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) sig = std::to_string(WTERMSIG(status));
  return "code " + code + ", signal " + sig;
}

void reader_loop(std::shared_ptr<SidecarState::Shared> shared,
                 std::shared_ptr<SidecarState::Process> proc) {
  LineSplitter out_lines, err_lines;
  auto on_out = [&](const std::string& line) { handle_reply_line(*proc, line); };
  auto on_err = [&](const std::string& line) { shared->log(trim(line)); };
  int out_fd = proc->stdout_fd, err_fd = proc->stderr_fd;
  char buf[65536];
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[2];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    int pr = ::poll(fds, n, -1);
    if (pr < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      const bool is_out = fds[i].fd == out_fd;
      ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
      if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (r > 0) {
        if (is_out) out_lines.feed(buf, static_cast<size_t>(r), on_out);
        else err_lines.feed(buf, static_cast<size_t>(r), on_err);
        continue;
      }
      if (is_out) {
        out_lines.finish(on_out);
        ::close(out_fd);
        out_fd = -1;
      } else {
        err_lines.finish(on_err);
        ::close(err_fd);
        err_fd = -1;
      }
    }
  }

  int status = 0;
  while (::waitpid(proc->pid, &status, 0) < 0 && errno == EINTR) {
  }
  shared->log("terminated: " + describe_end(status));
  {
    TicketLockGuard guard(shared->spawned_lock);
    shared->spawned = false;
  }
  // Nothing can answer the requests this process took with it: fail them now rather
  // than at the end of their time limits.
  std::vector<std::shared_ptr<Slot>> orphans;
  {
    MutexLock guard(proc->owner.pending_mu);
    proc->ended = true;
    for (uint64_t id : proc->ids)
      if (auto slot = proc->owner.take_locked(id)) orphans.push_back(std::move(slot));
    proc->ids.clear();
  }
  for (auto& slot : orphans) slot->answer(Slot::State::kDropped, {}, {});
  proc->queue->close(/*discard=*/true);
  if (!shared->closing && shared->app.emit) shared->app.emit("sidecar-down", nullptr);
  shared->thread_ended();
}

}  // namespace

}  // namespace zephol::shell
