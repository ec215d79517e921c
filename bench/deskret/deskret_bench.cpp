// graph.find warm (cached retriever) and cold (index build) on a 10,000-entity space, and
// search.federated over 20 spaces. Most requests are one JSON line through the bridge loop
// (parse, worker hand-off, dispatch, response line), in process; the warm find is also
// measured against a running engine process over its pipes, as the desktop calls it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "bridge/bridge.h"
#include "bridge/registry.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "handlers/all_methods.h"
#include "handlers/retrieval_cache.h"
#include "util/fs.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace zephol;

namespace {

struct Setup {
  fs::path root;
  Registry registry;

  Setup() {
    root = fs::temp_directory_path() / ("deskret-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "home");
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("ZEPHOL_DIR", (root / "data").c_str(), 1);
    unsetenv("GIT_REPOS_PATH");
    // No dense model here: the benchmark measures the lexical path.
    setenv("ZEPHOL_MODEL_DIR", (root / "models").c_str(), 1);
    setenv("ZEPHOL_MODEL_HUB_URL", "http://127.0.0.1:9", 1);
    write_file_atomic(root / "gitconfig", "[user]\n\tname = Bench\n\temail = bench@example.com\n");
    setenv("GIT_CONFIG_GLOBAL", (root / "gitconfig").c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    register_all_methods(registry);
    make_space("big", 10000);
    for (int i = 0; i < 20; ++i) make_space("fed" + std::to_string(100 + i), 300);
  }
  ~Setup() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  static void make_space(const std::string& id, int entities) {
    MemoryRepository repo = MemoryRepository::create(id, id, "bench");
    const int per_file = 100;
    for (int f = 0; f * per_file < entities; ++f) {
      std::string text;
      for (int i = f * per_file; i < std::min(entities, (f + 1) * per_file); ++i) {
        text += "[[Topic " + std::to_string(i) + " " + id + "]]\n";
        text += ">>what: note about gardening number " + std::to_string(i) + " and kettles\n";
        if (i % 10 == 0) text += ">>derived-from: [[Topic " + std::to_string(i + 1) + " " + id + "]]\n";
      }
      repo.write("notes/part" + std::to_string(f) + ".md", text);
    }
    repo.commit("seed");
  }

  // One request line through the bridge loop; returns the response line.
  std::string request(const std::string& method, const std::string& params) {
    std::istringstream in("{\"id\":1,\"method\":\"" + method + "\",\"params\":" + params + "}\n");
    std::ostringstream out;
    run_bridge(registry, in, out);
    return out.str();
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

const char* kFind = R"({"space_id":"big","query":"gardening 4242 kettles","k":5})";

void BM_GraphFindWarm(benchmark::State& state) {
  Setup& s = setup();
  s.request("graph.find", kFind);  // build once
  for (auto _ : state) benchmark::DoNotOptimize(s.request("graph.find", kFind));
}
BENCHMARK(BM_GraphFindWarm)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same request handed straight to the registry: the method's own cost, without the
// bridge loop's per-run worker start-up.
void BM_GraphFindWarmDispatch(benchmark::State& state) {
  Setup& s = setup();
  const ojson params = ojson::parse(kFind);
  s.registry.dispatch("graph.find", params);
  for (auto _ : state) benchmark::DoNotOptimize(s.registry.dispatch("graph.find", params));
}
BENCHMARK(BM_GraphFindWarmDispatch)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A long-running engine process (built beside this benchmark) with the bench's data root:
// one request line written to its input, one answer line read from its output.
class EngineProcess {
 public:
  EngineProcess() {
    fs::path engine = fs::read_symlink("/proc/self/exe").parent_path() / "../../engine/zephol-sidecar";
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string path = engine.string();
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~EngineProcess() {
    ::close(to_);
    ::close(from_);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  std::string request(const std::string& method, const std::string& params) {
    std::string line = "{\"id\":" + std::to_string(++id_) + ",\"method\":\"" + method +
                       "\",\"params\":" + params + "}\n";
    if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
    for (;;) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string answer = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return answer;
      }
      char chunk[65536];
      ssize_t n = ::read(from_, chunk, sizeof chunk);
      if (n <= 0) std::abort();
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  pid_t pid_ = 0;
  int to_ = -1, from_ = -1;
  int id_ = 0;
  std::string buffer_;
};

void BM_GraphFindWarmEngineProcess(benchmark::State& state) {
  setup();
  EngineProcess engine;
  engine.request("graph.find", kFind);  // opens or builds the index once
  for (auto _ : state) benchmark::DoNotOptimize(engine.request("graph.find", kFind));
}
BENCHMARK(BM_GraphFindWarmEngineProcess)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Every entity of the synthetic space holds "gardening" and "kettles", so the query above
// ranks all 10,000 rows; a query naming one entity shows the cost of a selective search.
void BM_GraphFindWarmEngineProcessSelective(benchmark::State& state) {
  setup();
  EngineProcess engine;
  const char* params = R"({"space_id":"big","query":"4242","k":5})";
  engine.request("graph.find", params);
  for (auto _ : state) benchmark::DoNotOptimize(engine.request("graph.find", params));
}
BENCHMARK(BM_GraphFindWarmEngineProcessSelective)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The index file is built from the head documents (no cached retriever, no index file).
void BM_GraphFindCold(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    state.PauseTiming();
    clear_live_retrievers();
    std::error_code ec;
    fs::remove(index_file_for("big"), ec);
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.request("graph.find", kFind));
  }
}
BENCHMARK(BM_GraphFindCold)->Unit(benchmark::kMillisecond)->Iterations(5);

// A fresh engine process with the index file on disk: open it and hydrate.
void BM_GraphFindReopen(benchmark::State& state) {
  Setup& s = setup();
  s.request("graph.find", kFind);
  for (auto _ : state) {
    state.PauseTiming();
    clear_live_retrievers();
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.request("graph.find", kFind));
  }
}
BENCHMARK(BM_GraphFindReopen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SearchFederated20(benchmark::State& state) {
  Setup& s = setup();
  const char* params = R"({"query":"gardening kettles 17","k":12,"per_space":4})";
  s.request("search.federated", params);  // build the 20 + 1 indexes once
  for (auto _ : state) benchmark::DoNotOptimize(s.request("search.federated", params));
}
BENCHMARK(BM_SearchFederated20)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
