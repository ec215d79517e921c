// The engine process manager against small fake engines (Python scripts) that answer
// late, out of order, with bad lines, with errors, never, or exit.
#include "sidecar/sidecar_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "support/testutil.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/text.h"

namespace zephol::shell {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Answers by method name. Every request line is appended to requests.log.
constexpr const char* kFakeEngine = R"PY(#!/usr/bin/python3
import json, os, sys, time
here = os.path.dirname(os.path.abspath(__file__))
log = open(os.path.join(here, "requests.log"), "a")
held = []
def send(obj):
    sys.stdout.write(json.dumps(obj) + "\n"); sys.stdout.flush()
def ok(i, result):
    send({"jsonrpc": "2.0", "id": i, "result": result})
for line in sys.stdin:
    log.write(line); log.flush()
    req = json.loads(line)
    i, m, p = req["id"], req["method"], req["params"]
    if m == "echo":
        ok(i, {"raw": line.rstrip("\n"), "pid": os.getpid()})
    elif m == "hold":
        held.append(i)
    elif m == "release":
        for h in reversed(held):
            ok(h, {"held": h})
        held.clear()
        ok(i, "released")
    elif m == "fail":
        send({"jsonrpc": "2.0", "id": i, "error": {"code": -32000, "message": "boom: " + str(p)}})
    elif m == "fail_nomsg":
        send({"jsonrpc": "2.0", "id": i, "error": {"code": -32000, "message": 42}})
    elif m == "fail_null":
        send({"jsonrpc": "2.0", "id": i, "error": None})
    elif m == "bare":
        send({"jsonrpc": "2.0", "id": i})
    elif m == "noise":
        for bad in ["not json", '{"id":null,"result":1}', '{"id":-1,"result":1}',
                    '{"id":%d.5,"result":1}' % i, '{"id":"%d","result":1}' % i, '{"result":1}',
                    "   ", '{"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}}']:
            sys.stdout.write(bad + "\r\n")
        ok(i, "clean")
        ok(i, "duplicate")
    elif m == "stderr":
        sys.stderr.write("  first line  \n\nsecond\n"); sys.stderr.flush()
        ok(i, None)
    elif m == "deafen":
        # Input closes before the answer, so the next request surely meets a closed pipe.
        os.close(0)
        ok(i, "deaf")
        while not os.path.exists(os.path.join(here, "stop")):
            time.sleep(0.05)
        sys.exit(0)
    elif m == "exit":
        sys.exit(3)
    # "never": no answer
)PY";

// Records the manager's diagnostics so that tests can search them while the manager's threads may
// still be writing. The fixture below installs the script above as the engine in a temporary
// folder and hands each manager it makes a log sink, an event recorder and a time limit. Tests
// drive the engine by method name and judge it by the call's reply or failure text, by the
// recorded lines and events, and by requests.log, which shows what the engine really read. Where
// another thread brings a result about, they poll for it with eventually.
class LogSink {
 public:
  void operator()(const std::string& line) {
    std::lock_guard<std::mutex> guard(mu_);
    lines_.push_back(line);
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> guard(mu_);
    // Returns a copy, so callers can loop over it without the lock while new lines keep arriving.
    return lines_;
  }
  bool contains(const std::string& text) {
    // lines() takes the mutex itself and std::mutex is not re-entrant, so mu_ must not be held
    // here.
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  size_t count_prefix(const std::string& prefix) {
    size_t n = 0;
    // rfind limited to position 0 matches only at the start of the line; the comparison then adds
    // 0 or 1.
    for (const auto& l : lines()) n += l.rfind(prefix, 0) == 0;
    return n;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// Waits (generously) for a condition that another thread makes true.
template <typename F>
bool eventually(F condition) {
  auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last check, for a condition that came true during the final sleep.
  return condition();
}

// Gives each test its own engine folder, log and event list. The callbacks handed to a manager
// capture this fixture, so a manager must be destroyed before it; the tests keep theirs as locals
// of the test body, which ends first.
class SidecarStateTest : public ::testing::Test {
 protected:
  SidecarStateTest() {
    fs::create_directories(dir_.path() / "sidecar");
    engine_ = dir_.path() / "sidecar" / "zephol-sidecar";
    write_file_atomic(engine_, kFakeEngine, 0644);  // the manager makes it executable
    // An inherited ZEPHOL_DEV would select development mode and bypass the engine just written to
    // the packaged location.
    unsetenv("ZEPHOL_DEV");
  }

  // The same limit for every method. The long default keeps a slow machine from turning an
  // ordinary call into a timeout; tests about timeouts pass a short one.
  std::unique_ptr<SidecarState> make(std::chrono::milliseconds limit = seconds(120)) {
    return make_with([limit](std::string_view) { return limit; });
  }

  std::unique_ptr<SidecarState> make_with(
      std::function<std::chrono::milliseconds(std::string_view)> time_limit) {
    AppHandle app;
    app.resource_dir = [this] { return dir_.path(); };
    app.emit = [this](const std::string& name, const json& payload) {
      // The event may come from one of the manager's threads while the test counts events, so both
      // sides take this mutex.
      std::lock_guard<std::mutex> guard(events_mu_);
      events_.emplace_back(name, payload);
    };
    SidecarOptions options;
    options.log = [this](const std::string& line) { log_(line); };
    options.time_limit = std::move(time_limit);
    return std::make_unique<SidecarState>(app, options);
  }

  // Turns the expected failure into its text, for comparison. Only zephol::Error is caught, so
  // another exception type still fails the test, and the fallback text matches none of the
  // expected messages.
  std::string call_error(SidecarState& s, const std::string& method, const ojson& params = {}) {
    try {
      s.call(method, params);
    } catch (const Error& e) {
      return e.what();
    }
    return "(no failure)";
  }

  // The ids in the order in which the engine read them. The script flushes each line to the log
  // before acting on it, so a logged id proves that the request has arrived even if it is never
  // answered. The log is opened for appending and therefore spans engine restarts.
  std::vector<uint64_t> logged_ids() {
    std::vector<uint64_t> ids;
    // Before the engine has started there is no log yet; that counts as no ids, which lets tests
    // poll from the beginning.
    auto text = read_file(dir_.path() / "sidecar" / "requests.log");
    for (const auto& line : split(text.value_or(""), '\n'))
      if (!trim(line).empty()) ids.push_back(json::parse(line)["id"].get<uint64_t>());
    return ids;
  }

  size_t events_named(const std::string& name) {
    std::lock_guard<std::mutex> guard(events_mu_);
    size_t n = 0;
    // An event counts only if its payload is null, so one with the right name but some data would
    // be missed and fail the test.
    for (const auto& e : events_) n += e.first == name && e.second.is_null();
    return n;
  }

  testing::TempDir dir_;
  fs::path engine_;
  LogSink log_;
  std::mutex events_mu_;
  std::vector<std::pair<std::string, json>> events_;
};

TEST_F(SidecarStateTest, WritesOneCompactRequestLinePerCallWithParamsAsGiven) {
  auto s = make();
  // Neither object has its keys in alphabetical order, so a JSON type that sorts its members would
  // change the line and fail the comparison. The ü must also go out as it is, not as an escape.
  ojson params = ojson::parse(R"({"zeta":1,"alpha":{"b":[1,"ü"],"a":null}})");
  ojson r = s->call("echo", params);
  EXPECT_EQ(r["raw"], R"({"id":1,"jsonrpc":"2.0","method":"echo","params":{"zeta":1,"alpha":{"b":[1,"ü"],"a":null}}})");
  r = s->call("echo");
  EXPECT_EQ(r["raw"], R"({"id":2,"jsonrpc":"2.0","method":"echo","params":null})");
  EXPECT_TRUE(log_.contains("onedir resource path: " + engine_.string()));
  struct stat st;
  ASSERT_EQ(::stat(engine_.c_str(), &st), 0);
  // The fixture wrote the file with 0644, so these bits can only come from the manager.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// Each case is one call on the same engine, so the ids run from 1 to 6 in table order. An error
// member counts as a failure even when it is null, and a message that is not a string gives the
// general text, while a reply with neither result nor error succeeds with null. In the noise case
// the id is 5, and neither 5.5 nor the string "5" may pass for it: either would deliver 1 instead
// of "clean".
TEST_F(SidecarStateTest, ReplyFormsGiveValueOrFailureText) {
  auto s = make();
  struct Case {
    const char* method;
    const char* failure;  // nullptr: succeeds
    ojson value;
  } cases[] = {
      {"fail", "boom: [1]", nullptr},
      {"fail_nomsg", "Unknown error", nullptr},
      {"fail_null", "Unknown error", nullptr},
      {"bare", nullptr, nullptr},
      {"noise", nullptr, "clean"},
      {"stderr", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    if (c.failure) {
      EXPECT_EQ(call_error(*s, c.method, ojson::array({1})), c.failure);
    } else {
      EXPECT_EQ(s->call(c.method), c.value);
    }
  }
  // The duplicate reply and the bad lines changed nothing: the next call is answered.
  EXPECT_EQ(s->call("echo")["raw"].get<std::string>().substr(0, 8), R"({"id":7,)");
  // Engine diagnostics come through trimmed, in order, empty lines included.
  auto lines = log_.lines();
  auto first = std::find(lines.begin(), lines.end(), "first line");
  ASSERT_NE(first, lines.end());
  // Two more entries must follow the first line before they are read through the iterator below.
  ASSERT_LE(first + 2, lines.end() - 1);
  EXPECT_EQ(*(first + 1), "");
  EXPECT_EQ(*(first + 2), "second");
}

TEST_F(SidecarStateTest, SlowMethodDoesNotHoldUpOthersAndRepliesMatchById) {
  auto s = make();
  auto slow1 = std::async(std::launch::async, [&] { return s->call("hold"); });
  // Waiting until the engine has logged the first request fixes the ids: slow1 holds 1 and slow2
  // gets 2. Starting both at once would leave that to chance.
  ASSERT_TRUE(eventually([&] { return logged_ids().size() == 1; }));
  auto slow2 = std::async(std::launch::async, [&] { return s->call("hold"); });
  ASSERT_TRUE(eventually([&] { return logged_ids().size() == 2; }));
  // A cheap call is answered while both slow ones still wait.
  EXPECT_EQ(s->call("echo")["raw"].get<std::string>().substr(0, 8), R"({"id":3,)");
  // A zero wait only asks whether the result is there; timeout means that the call is still
  // pending.
  EXPECT_EQ(slow1.wait_for(seconds(0)), std::future_status::timeout);
  // The engine answers the held ones in reverse order; each gets its own.
  EXPECT_EQ(s->call("release"), "released");
  // The script sends the reply for id 2 before the one for id 1, so matching by position would
  // swap these two results.
  EXPECT_EQ(slow1.get(), ojson({{"held", 1}}));
  EXPECT_EQ(slow2.get(), ojson({{"held", 2}}));
}

// Eight threads with ten calls each give ids 1 to 80. The log must list them without a gap or
// swap, which holds only if taking an id and queueing its line cannot be interleaved with another
// caller.
TEST_F(SidecarStateTest, ConcurrentCallsReachTheEngineInIdOrder) {
  auto s = make();
  std::vector<std::thread> threads;
  std::atomic<int> answered{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i)
        if (s->call("echo").contains("raw")) ++answered;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered, 80);
  auto ids = logged_ids();
  ASSERT_EQ(ids.size(), 80u);
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], i + 1);
}

TEST(TicketLock, ServesWaitersInArrivalOrder) {
  TicketLock lock;
  std::vector<int> order;
  // Held by the test itself, so that each thread below has to queue up.
  lock.lock();
  std::vector<std::thread> threads;
  for (int i = 0; i < 5; ++i) {
    threads.emplace_back([&, i] {
      // The same lock also protects order, which has no other guard.
      std::lock_guard<TicketLock> guard(lock);
      order.push_back(i);
    });
    // Not ASSERT: returning here would leave the lock held and the threads unjoined.
    EXPECT_TRUE(eventually([&] { return lock.waiting() == static_cast<uint64_t>(i + 1); }));
  }
  // With the holder at ticket 0 and the threads at 1 to 5, each release raises the serving number
  // by one and so admits exactly the next thread.
  lock.unlock();
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// The ids are 1 for hold, 2 for never, 3 for release and 4 for echo. On release the script answers
// id 1 first, when its caller has already given up, and then id 3; the stale reply must neither
// reach the waiting call nor disturb the next one.
TEST_F(SidecarStateTest, TimedOutCallFailsAndItsLateReplyIsDropped) {
  auto s = make(seconds(1));
  EXPECT_EQ(call_error(*s, "hold"), "Sidecar request timed out (1s)");
  EXPECT_EQ(call_error(*s, "never"), "Sidecar request timed out (1s)");
  // The late reply for id 1 arrives now and is dropped; the release itself is answered.
  EXPECT_EQ(s->call("release"), "released");
  EXPECT_EQ(s->call("echo")["raw"].get<std::string>().substr(0, 8), R"({"id":4,)");
}

TEST_F(SidecarStateTest, EngineEndFailsWaitingCallsEmitsDownOnceAndRestartsWithNextId) {
  // Far longer than the test should take, so the held call fails because the engine ends and not
  // because its time runs out.
  auto s = make(std::chrono::minutes(10));
  const auto first_pid = s->call("echo")["pid"];
  auto waiting = std::async(std::launch::async, [&] { return call_error(*s, "hold"); });
  ASSERT_TRUE(eventually([&] { return logged_ids().size() == 2; }));
  // The script exits on this request without answering, so the caller that caused the end and the
  // one already waiting must get the same failure.
  EXPECT_EQ(call_error(*s, "exit"), "Sidecar response channel closed");
  EXPECT_EQ(waiting.get(), "Sidecar response channel closed");
  ASSERT_TRUE(eventually([&] { return events_named("sidecar-down") == 1; }));
  // Checked without polling, so the test counts on this line being logged before the event is
  // emitted.
  EXPECT_TRUE(log_.contains("terminated: code 3, signal none"));

  ojson again = s->call("echo");
  EXPECT_NE(again["pid"], first_pid);
  // Ids 1 to 3 went to the first process. The counter belongs to the manager and not to the
  // process, so the new engine starts at 4.
  EXPECT_EQ(again["raw"].get<std::string>().substr(0, 8), R"({"id":4,)");
  EXPECT_EQ(events_named("sidecar-down"), 1u);
}

TEST_F(SidecarStateTest, MissingEngineFailsEveryCallAndEachCallTriesAgain) {
  fs::remove(engine_);
  auto s = make();
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(call_error(*s, "echo").rfind("Failed to spawn sidecar: ", 0), 0u);
  // One line per attempt: the second call looked for the engine afresh instead of repeating a
  // remembered failure.
  EXPECT_EQ(log_.count_prefix("onedir resource path: "), 2u);
  write_file_atomic(engine_, kFakeEngine, 0644);
  // Still id 1, so the two failed starts used up no id.
  EXPECT_EQ(s->call("echo")["raw"].get<std::string>().substr(0, 8), R"({"id":1,)");
}

TEST_F(SidecarStateTest, UnresolvableResourceDirFails) {
  AppHandle app;
  // The exception's own text must reappear after the manager's prefix. No engine gets started, so
  // emit can stay unset.
  app.resource_dir = []() -> fs::path { throw std::runtime_error("no bundle"); };
  SidecarOptions options;
  options.log = [this](const std::string& line) { log_(line); };
  SidecarState s(app, options);
  EXPECT_EQ(call_error(s, "echo"), "resource_dir unavailable: no bundle");
}

TEST_F(SidecarStateTest, WriteFailureClosesTheQueue) {
  // Only echo gets the short limit, since the first one is meant to run out; deafen includes the
  // engine's start and needs more time.
  auto s = make_with([](std::string_view method) -> std::chrono::milliseconds {
    return method == "echo" ? seconds(2) : seconds(120);
  });
  EXPECT_EQ(s->call("deafen"), "deaf");
  // This line meets a closed pipe: the writer logs it and closes the queue.
  EXPECT_EQ(call_error(*s, "echo"), "Sidecar request timed out (2s)");
  ASSERT_TRUE(eventually([&] { return log_.contains("stdin write error (pid="); }));
  // With the queue closed the line cannot even be queued, hence a different text and no wait.
  EXPECT_EQ(call_error(*s, "echo"), "Failed to send to sidecar");
  // The script polls for this file beside itself and exits once it appears; until then it keeps
  // running with its input closed.
  write_file_atomic(dir_.path() / "sidecar" / "stop", "", 0644);
  ASSERT_TRUE(eventually([&] { return events_named("sidecar-down") == 1; }));
}

TEST_F(SidecarStateTest, PrewarmStartsTheEngineOrLogsWhyNot) {
  {
    auto s = make();
    s->prewarm();
    // Waits for the background start to begin, so that the call below meets it instead of starting
    // the engine first.
    ASSERT_TRUE(eventually([&] { return log_.contains("onedir resource path"); }));
    EXPECT_EQ(s->call("echo")["raw"].get<std::string>().substr(0, 8), R"({"id":1,)");
    // A single line for prewarm and call together shows that the call used the engine already
    // started. The log outlives this manager, so the count has to be taken before the next one is
    // made.
    EXPECT_EQ(log_.count_prefix("onedir resource path"), 1u);
  }
  fs::remove(engine_);
  auto s = make();
  s->prewarm();
  ASSERT_TRUE(eventually([&] { return log_.contains("prewarm failed (will spawn lazily): Failed to spawn sidecar: "); }));
}

// Runs the same script twice: first handed to python3, where its 0644 mode is enough, then started
// directly, which needs the execute bit and the script's own first line. The two log texts differ
// right after "DEV mode: ", so the first run's line cannot satisfy the second check.
TEST_F(SidecarStateTest, DevModeRunsTheScriptThroughTheInterpreter) {
  setenv("ZEPHOL_DEV", "", 1);  // set, even empty, selects development mode
  setenv("ZEPHOL_INTERPRETER", "python3", 1);
  setenv("ZEPHOL_SIDECAR_PATH", engine_.c_str(), 1);
  {
    auto s = make();
    EXPECT_TRUE(s->call("echo").contains("raw"));
    EXPECT_TRUE(log_.contains("DEV mode: python3 " + engine_.string()));
    EXPECT_FALSE(log_.contains("onedir"));
  }
  unsetenv("ZEPHOL_INTERPRETER");
  ::chmod(engine_.c_str(), 0755);
  {
    auto s = make();
    EXPECT_TRUE(s->call("echo").contains("raw"));
    EXPECT_TRUE(log_.contains("DEV mode: " + engine_.string()));
  }
  // The environment belongs to the whole process and the fixture clears only ZEPHOL_DEV, so
  // leftovers would reach later tests.
  unsetenv("ZEPHOL_DEV");
  unsetenv("ZEPHOL_SIDECAR_PATH");
}

// The manager has to wait longer than the engine does, so that the engine's own timeout error can
// still arrive as the reply. The comparisons are therefore strict: an equal limit would let the
// two race.
TEST(SidecarTimeLimits, RemoteAndBriefMethodsOutlastTheEnginesOwnLimits) {
  EXPECT_EQ(default_time_limit("graph.data"), seconds(15));
  EXPECT_GT(default_time_limit("space.clone_remote"), seconds(300));
  for (const char* m : {"remote.sync", "space.git_sync", "space.attach_remote"})
    EXPECT_GT(default_time_limit(m), seconds(240)) << m;
  EXPECT_GT(default_time_limit("brief.generate"), seconds(30));
  EXPECT_GT(default_time_limit("space.remote_status"), seconds(30));
  EXPECT_GT(default_time_limit("import.run"), seconds(300));
}

}  // namespace
}  // namespace zephol::shell
