// graph.find warm (cached retriever) and cold (index build) on a 10,000-entity space, and
// search.federated over 20 spaces. Each request is one JSON line through the bridge loop
// (parse, worker hand-off, dispatch, response line), in process.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "bridge/bridge.h"
#include "bridge/registry.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "handlers/all_methods.h"
#include "handlers/retrieval_cache.h"
#include "util/fs.h"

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
