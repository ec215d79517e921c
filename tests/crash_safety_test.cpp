// Engines killed with SIGKILL at random moments while they commit (desktop bridges and MCP
// servers, taking turns on one space), the way an AI tool quitting, a desktop crash or a
// power cut ends them. After every kill the next write must go through; at the end every
// commit an engine acknowledged must be in the space's documents and history, no
// temporary file may be tracked or left in the working tree, and `git fsck` must be clean.
// The figures are printed for the record. ZEPHOL_CRASH_SEED replays one run's timings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "support/testutil.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Env = std::map<std::string, std::string>;

constexpr const char* kSpace = "crash/space";
constexpr int kRounds = 24;             // kills, bridges and MCP servers taking turns
constexpr int kCommitsPerRound = 24;    // more than a round lives to answer
constexpr auto kRoundLimit = std::chrono::seconds(20);

// An engine process with its standard input and output on pipes.
class Engine {
 public:
  Engine(const std::vector<std::string>& args, const Env& env) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> argv = {testing::built_binary("engine/zephol-sidecar").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char*> cenv;
    for (auto& e : env_strings) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    int rc = posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
    if (rc != 0) throw std::runtime_error("cannot start the engine");
  }
  ~Engine() {
    kill_now();
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
  }

  void send(const std::string& text) {
    size_t off = 0;
    while (off < text.size()) {
      ssize_t n = ::write(in_, text.data() + off, text.size() - off);
      if (n <= 0) return;  // the engine is gone
      off += static_cast<size_t>(n);
    }
  }

  // Reads until a whole line arrives, the output ends or `until` passes; returns the
  // complete lines read so far (a line cut by a kill is never returned).
  std::vector<std::string> read_lines(Clock::time_point until) {
    std::vector<std::string> lines;
    while (lines.empty() && !eof_) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) break;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[65536];
      ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) {
        eof_ = true;
        break;
      }
      pending_.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = pending_.find('\n')) != std::string::npos) {
        lines.push_back(pending_.substr(0, nl));
        pending_.erase(0, nl + 1);
      }
    }
    return lines;
  }

  void kill_now() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  bool ended() const { return eof_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string pending_;
  bool eof_ = false;
};

struct Figures {
  int kills = 0, bridge_kills = 0, mcp_kills = 0;
  int acknowledged = 0, lost = 0, unwritable = 0, stray = 0, checks = 0;
  int idle_kills = 0;  // kills that came after every commit of the round was answered
};

class CrashSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    write_file_atomic(root_.path() / "gitconfig", "[user]\n\tname = Ann\n\temail = ann@example.invalid\n");
    env_ = {{"HOME", root_.path().string()},
            {"ZEPHOL_DIR", (root_.path() / "data").string()},
            {"GIT_CONFIG_GLOBAL", (root_.path() / "gitconfig").string()},
            {"GIT_CONFIG_NOSYSTEM", "1"},
            {"ZEPHOL_MODEL_DIR", (root_.path() / "models").string()},
            {"ZEPHOL_MODEL_HUB_URL", "http://127.0.0.1:9"},
            {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"}};
    if (const char* tsan = std::getenv("TSAN_OPTIONS")) env_["TSAN_OPTIONS"] = tsan;
    space_dir_ = root_.path() / "data" / "repos" / "crash_space";
  }

  // One request through a fresh bridge that runs to its end; the response. Counts the
  // stale files the engine reports clearing.
  ojson bridge_call(const std::string& method, const ojson& params) {
    ProcessOptions opts;
    opts.timeout = std::chrono::seconds(60);
    for (const auto& [k, v] : env_) opts.env[k] = v;
    opts.stdin_data = dump_compact(ojson{{"id", 1}, {"method", method}, {"params", params}}) + "\n";
    ProcessResult r = run_process({testing::built_binary("engine/zephol-sidecar").string()}, opts);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    for (size_t at = r.err.find("cleared stale "); at != std::string::npos;
         at = r.err.find("cleared stale ", at + 1)) {
      const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
      ++(line.find("zephol-tmp") != std::string::npos ? cleared_temps_ : cleared_locks_);
    }
    for (const auto& line : split(r.out, '\n'))
      if (!line.empty()) return ojson::parse(line);
    return ojson{{"error", {{"message", "no answer; stderr: " + r.err}}}};
  }

  std::string git_out(const std::vector<std::string>& args, int* exit_code = nullptr) {
    std::vector<std::string> argv = {"git", "-C", space_dir_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions opts;
    opts.env = {{"GIT_CONFIG_GLOBAL", (root_.path() / "gitconfig").string()}};
    ProcessResult r = run_process(argv, opts);
    if (exit_code) *exit_code = r.exit_code;
    return r.out + r.err;
  }

  testing::TempDir root_;
  Env env_;
  int cleared_locks_ = 0, cleared_temps_ = 0;
  fs::path space_dir_;
};

std::string bridge_commit(int id, const std::string& tag) {
  return dump_compact(ojson{{"jsonrpc", "2.0"},
                            {"id", id},
                            {"method", "space.commit"},
                            {"params",
                             {{"space_id", kSpace},
                              {"subject", "kill " + tag},
                              {"headers", {{"ZCP-Type", "note"}}},
                              {"body", "[[Kill " + tag + "]]\n>>step: " + tag + "\n"}}}}) +
         "\n";
}

std::string mcp_commit(int id, const std::string& tag) {
  return dump_compact(ojson{{"jsonrpc", "2.0"},
                            {"id", id},
                            {"method", "tools/call"},
                            {"params",
                             {{"name", "commit"},
                              {"arguments",
                               {{"space_id", kSpace},
                                {"entity", "Kill " + tag},
                                {"type", "tool"},
                                {"body", "Written before kill " + tag + "."},
                                {"confirm_new", true}}}}}}) +
         "\n";
}

TEST_F(CrashSafety, KilledEnginesNeverLockASpaceNorLoseAnAcknowledgedCommit) {
  unsigned seed = std::random_device{}();
  if (const char* s = std::getenv("ZEPHOL_CRASH_SEED")) seed = static_cast<unsigned>(std::stoul(s));
  std::mt19937 rng(seed);
  SCOPED_TRACE("ZEPHOL_CRASH_SEED=" + std::to_string(seed));

  ASSERT_TRUE(bridge_call("space.create", {{"space_id", kSpace}}).contains("result"));
  Figures f;
  std::vector<std::string> acked_bridge, acked_mcp;  // tags
  std::vector<std::string> unwritable_errors;

  for (int round = 0; round < kRounds; ++round) {
    const bool mcp = round % 2 == 1;
    const std::string prefix = std::string(mcp ? "m" : "b") + std::to_string(round) + "-";
    Engine engine(mcp ? std::vector<std::string>{"serve"} : std::vector<std::string>{}, env_);
    std::string input;
    if (mcp)
      input += R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"crash","version":"1"}}})"
               "\n"
               R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
               "\n";
    for (int i = 1; i <= kCommitsPerRound; ++i)
      input += mcp ? mcp_commit(i, prefix + std::to_string(i)) : bridge_commit(i, prefix + std::to_string(i));
    const auto started = Clock::now();
    engine.send(input);

    // The kill lands at a random moment while commits are running: some time after the
    // start (engine starting, first commit), or after a random number of acknowledged
    // commits, plus up to about one commit's time.
    const int kill_after = std::uniform_int_distribution<int>(0, kCommitsPerRound / 2)(rng);
    const auto delay = std::chrono::microseconds(
        std::uniform_int_distribution<int>(0, kill_after == 0 ? 150000 : 25000)(rng));
    std::optional<Clock::time_point> kill_at;
    if (kill_after == 0) kill_at = started + delay;
    int answered = 0;
    auto take = [&](const std::string& line) {
      ojson m = ojson::parse(line, nullptr, /*allow_exceptions=*/false);
      if (m.is_discarded() || !m.is_object() || !m.contains("result") || !m["id"].is_number_integer())
        return;
      int id = m["id"].get<int>();
      if (id == 0) return;  // initialize
      const std::string tag = prefix + std::to_string(id);
      if (mcp) {
        std::string text = m["result"]["content"][0].value("text", "");
        EXPECT_EQ(text.rfind("[committed]", 0), 0u) << text;
        if (text.rfind("[committed]", 0) == 0) acked_mcp.push_back(tag);
      } else {
        EXPECT_TRUE(m["result"].contains("sha")) << line;
        if (m["result"].contains("sha")) acked_bridge.push_back(tag);
      }
      if (++answered == kill_after) kill_at = Clock::now() + delay;
    };
    while (!engine.ended() && Clock::now() - started < kRoundLimit) {
      if (kill_at && Clock::now() >= *kill_at) break;
      auto until = kill_at ? *kill_at : started + kRoundLimit;
      for (const auto& line : engine.read_lines(until)) take(line);
    }
    ASSERT_FALSE(engine.ended()) << "the engine ended before its kill; round " << round;
    if (answered == kCommitsPerRound) ++f.idle_kills;
    engine.kill_now();
    // Answers already in the pipe reached the caller before the kill: they count.
    while (!engine.ended())
      for (const auto& line : engine.read_lines(Clock::now() + std::chrono::seconds(5))) take(line);
    ++f.kills;
    ++(mcp ? f.mcp_kills : f.bridge_kills);

    // The next write goes through.
    const std::string check = "c" + std::to_string(round);
    ojson r = bridge_call("space.commit", {{"space_id", kSpace},
                                           {"subject", "kill " + check},
                                           {"body", "[[Kill " + check + "]]\n"}});
    ++f.checks;
    if (r.contains("result")) {
      acked_bridge.push_back(check);
    } else {
      ++f.unwritable;
      unwritable_errors.push_back("after kill " + std::to_string(round) + ": " + r.dump());
      break;  // the rest would only repeat it
    }
  }

  // Every acknowledged commit is in the documents and in the history.
  const std::string edits = git_out({"show", "HEAD:_registry/edits.md"});
  const std::string inbox = git_out({"show", "HEAD:_mcp/inbox.md"});
  const std::string subjects = git_out({"log", "--format=%s"});
  std::vector<std::string> lost;
  for (const auto& tag : acked_bridge)
    if (edits.find("[[Kill " + tag + "]]") == std::string::npos ||
        subjects.find("kill " + tag + "\n") == std::string::npos)
      lost.push_back(tag);
  for (const auto& tag : acked_mcp)
    if (inbox.find("[[Kill " + tag + "]]") == std::string::npos) lost.push_back(tag);
  f.acknowledged = static_cast<int>(acked_bridge.size() + acked_mcp.size());
  f.lost = static_cast<int>(lost.size());

  // No temporary file is tracked or left in the working tree; nothing is left uncommitted.
  std::vector<std::string> stray;
  for (const auto& path : split(git_out({"ls-files"}), '\n'))
    if (path.find(".tmp.") != std::string::npos) stray.push_back("tracked " + path);
  for (const auto& line : split(git_out({"status", "--porcelain", "--untracked-files=all"}), '\n'))
    if (!line.empty()) stray.push_back("status " + line);
  f.stray = static_cast<int>(stray.size());

  int fsck_exit = -1;
  const std::string fsck = git_out({"fsck", "--full", "--no-dangling"}, &fsck_exit);
  std::vector<std::string> fsck_faults;
  for (const auto& line : split(fsck, '\n'))
    if (!trim(line).empty() && line.rfind("Checking", 0) != 0) fsck_faults.push_back(line);

  std::cout << "[crash-safety] seed " << seed << ": kills " << f.kills << " (bridge " << f.bridge_kills
            << ", mcp " << f.mcp_kills << "; " << f.kills - f.idle_kills << " with commits in flight)"
            << ", acknowledged commits " << f.acknowledged << " (of which "
            << f.checks << " post-kill writes), lost " << f.lost << ", spaces left unwritable "
            << f.unwritable << ", stray files " << f.stray << "; stale git locks cleared "
            << cleared_locks_ << ", stale temporary files cleared " << cleared_temps_ << ", git fsck "
            << (fsck_exit == 0 && fsck_faults.empty() ? "clean" : "FAULTY") << std::endl;

  EXPECT_EQ(f.kills, kRounds);
  EXPECT_EQ(f.unwritable, 0) << join(unwritable_errors, "\n");
  EXPECT_EQ(f.lost, 0) << join(lost, ", ");
  EXPECT_EQ(f.stray, 0) << join(stray, "\n");
  EXPECT_EQ(fsck_exit, 0) << fsck;
  EXPECT_TRUE(fsck_faults.empty()) << fsck;
  EXPECT_GT(f.acknowledged, f.checks) << "no commit was acknowledged before a kill";
}

}  // namespace
}  // namespace zephol
