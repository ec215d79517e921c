// Foundation benchmarks:
//   BridgeStartup        spawn zephol-sidecar until its ready line on standard error
//   SpaceHeadRoundTrip   one space.head request and its response line over the bridge
//   Commit/<commits>     write one document and commit, on a space with that many
//                        commits and two files per commit (1000 -> 2,000 files)
// Runs in a temporary data root; the large space is built once with git fast-import.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "util/fs.h"
#include "util/process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path g_root;

// A child process with piped standard streams.
class Child {
 public:
  explicit Child(const std::string& program) {
    int in[2], out[2], err[2];
    // O_CLOEXEC keeps these descriptors out of the child, which gets only the copies made below.
    // If it inherited the write end of its own input pipe, closing that pipe here would never give
    // it an end of file.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
      throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv, environ) != 0) {
      throw std::runtime_error("spawn " + program);
    }
    // The parent drops the child's ends too: while it held a write end of out or err open, a read
    // on that pipe would block after the child's exit instead of reporting end of file.
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  // Input is closed before the wait, because a child that reads until end of file would otherwise
  // not exit and waitpid would block.
  ~Child() {
    close_input();
    int status;
    waitpid(pid_, &status, 0);
    ::close(out_);
    ::close(err_);
  }
  // Can be called more than once: the descriptor becomes -1, so the destructor doesn't close a
  // number that may since belong to another file.
  void close_input() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }
  void send(const std::string& line) {
    std::string data = line + "\n";
    if (::write(in_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
      throw std::runtime_error("write");
    }
  }
  // Reads from fd until a line containing `needle` has arrived; returns that line.
  static std::string read_line_with(int fd, std::string& buffer, const std::string& needle) {
    while (true) {
      size_t nl;
      // Buffered lines are used up before the next read, and those without the needle are dropped.
      // Bytes after the returned line stay in the buffer for the next call. An empty needle
      // matches the first line, whatever it holds.
      while ((nl = buffer.find('\n')) != std::string::npos) {
        std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        if (line.find(needle) != std::string::npos) return line;
      }
      char chunk[4096];
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      // Zero is end of file and a negative value an error; both throw, so a child that dies before
      // answering stops the run rather than leaving it waiting.
      if (n <= 0) throw std::runtime_error("child closed its stream");
      buffer.append(chunk, static_cast<size_t>(n));
    }
  }
  std::string read_stderr_line_with(const std::string& needle) {
    return read_line_with(err_, err_buf_, needle);
  }
  std::string read_stdout_line() { return read_line_with(out_, out_buf_, ""); }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string out_buf_, err_buf_;
};

void BridgeStartup(benchmark::State& state) {
  for (auto _ : state) {
    Child child(ZEPHOL_SIDECAR_BINARY);
    child.read_stderr_line_with("ZEPHOL sidecar started");
    state.PauseTiming();
    child.close_input();
    state.ResumeTiming();
  }
}
// Wall time is used because the work happens in the child, whose CPU time isn't counted for this
// thread.
BENCHMARK(BridgeStartup)->Unit(benchmark::kMillisecond)->UseRealTime();

void SpaceHeadRoundTrip(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count, so the
  // flag limits creation to the first call.
  static bool made = false;
  if (!made) {
    zephol::MemoryRepository::create("bench/head", "", "");
    made = true;
  }
  Child child(ZEPHOL_SIDECAR_BINARY);
  child.read_stderr_line_with("ZEPHOL sidecar started");
  long id = 0;
  for (auto _ : state) {
    child.send(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id) +
               R"(,"method":"space.head","params":{"space_id":"bench/head"}})");
    std::string line = child.read_stdout_line();
    // An answer without the head, such as an error response, marks the run as failed instead of
    // passing as a valid round trip.
    if (line.find("head_sha") == std::string::npos) state.SkipWithError(line.c_str());
  }
}
BENCHMARK(SpaceHeadRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A space with `commits` commits on top of its creation commit, two documents each.
zephol::MemoryRepository build_space(int commits) {
  std::string id = "bench/large-" + std::to_string(commits);
  zephol::MemoryRepository repo = zephol::MemoryRepository::create(id, "", "");
  std::string branch = repo.current_branch();
  std::string stream;
  for (int i = 1; i <= commits; ++i) {
    std::string msg = "seed " + std::to_string(i) + "\n\n[[Doc " + std::to_string(i) +
                      "]]\n\nZCP-Type: note\nZCP-Author: bench\nZCP-Agent: zephol/0.3";
    // The mark lets the next commit name this one as its parent. The data count is in bytes and
    // must be exact, since fast-import reads that many before it looks for the next command.
    stream += "commit refs/heads/" + branch + "\nmark :" + std::to_string(i) +
              "\ncommitter Bench <bench@example.com> " + std::to_string(1700000000 + i) +
              " +0000\ndata " + std::to_string(msg.size()) + "\n" + msg + "\n";
    // The first commit continues from the existing branch tip; ^0 is needed because fast-import
    // doesn't let a branch start from its own name.
    stream += i == 1 ? "from refs/heads/" + branch + "^0\n" : "from :" + std::to_string(i - 1) + "\n";
    for (const char* side : {"a", "b"}) {
      std::string content = "[[Doc " + std::to_string(i) + side + "]]\n>>status: open\n>>owner: bench\n" +
                            std::string(200, 'x') + "\n";
      // The commit number in the file name makes each path new, so files add up. Commit 85 writes
      // doc85a.md and doc85b.md in topic/t5, as 85 % 40 is 5.
      stream += "M 100644 inline topic/t" + std::to_string(i % 40) + "/doc" + std::to_string(i) +
                side + ".md\ndata " + std::to_string(content.size()) + "\n" + content + "\n";
    }
  }
  zephol::ProcessOptions opts;
  opts.stdin_data = stream;
  opts.timeout = std::chrono::minutes(10);
  opts.cwd = repo.dir().string();
  auto r = zephol::run_process({"git", "fast-import", "--quiet"}, opts);
  if (r.exit_code != 0) throw std::runtime_error("fast-import: " + r.err);
  // fast-import moves the branch but leaves the index and working tree alone. Without the reset, a
  // commit made from the old index would drop the imported files.
  r = zephol::run_process({"git", "reset", "-q", "--hard"}, opts);
  if (r.exit_code != 0) throw std::runtime_error("reset: " + r.err);
  return repo;
}

void Commit(benchmark::State& state) {
  // Kept between calls, so a repeated call with the same argument doesn't import again.
  static std::map<int, zephol::MemoryRepository> spaces;
  int commits = static_cast<int>(state.range(0));
  if (!spaces.count(commits)) spaces.emplace(commits, build_space(commits));
  const zephol::MemoryRepository& repo = spaces.at(commits);
  long n = 0;
  for (auto _ : state) {
    zephol::SpaceWriteLock lock(repo);
    repo.write("_registry/edits.md", "[[Edit " + std::to_string(++n) + "]]\n");
    repo.commit("edit " + std::to_string(n), {{"ZCP-Type", "note"}}, "[[Edit]]");
  }
  state.counters["files"] = static_cast<double>(repo.head_documents().size());
}
BENCHMARK(Commit)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/zephol-bench-XXXXXX";
  g_root = mkdtemp(tmpl);
  fs::create_directories(g_root / "home");
  zephol::write_file_atomic(g_root / "gitconfig", "[user]\n\tname = Bench\n\temail = bench@example.com\n");
  // Set before the benchmarks run; spawned children inherit these through environ. The Git
  // settings file supplies the identity that commits need.
  setenv("HOME", (g_root / "home").c_str(), 1);
  setenv("ZEPHOL_DIR", (g_root / "data").c_str(), 1);
  setenv("GIT_CONFIG_GLOBAL", (g_root / "gitconfig").c_str(), 1);
  for (const char* name : {"GIT_REPOS_PATH", "ZEPHOL_TRASH_PATH", "ZEPHOL_USER_ID", "ZEPHOL_SPACE_ID"}) {
    unsetenv(name);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_root, ec);
  return 0;
}
