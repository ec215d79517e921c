// Import of a memory file of JSON lines (10,000 and 100,000 entities, two observations and
// one relation each) and of a folder of 10,000 markdown notes, into fresh spaces of a
// temporary data root: the first run (read, compare with the space, compose, write,
// commit per 1,000 entities) and the second run of the same source (which writes nothing).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/memory_repository.h"
#include "import/import_run.h"
#include "util/fs.h"

namespace fs = std::filesystem;
using namespace zephol;

namespace {

// The first call creates the folders and points the environment at them; later calls only return
// the same path. main calls it before the benchmarks so that no space is created under the
// caller's own home.
fs::path root() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("zephol-import-bench-" + std::to_string(getpid()));
    fs::create_directories(d / "home");
    setenv("HOME", (d / "home").c_str(), 1);
    setenv("ZEPHOL_DIR", (d / "data").c_str(), 1);
    unsetenv("GIT_REPOS_PATH");
    return d;
  }();
  return dir;
}

// The file is written once per size and reused, so the first-run and second-run benchmarks read
// the same source.
fs::path memory_file(int n) {
  fs::path path = root() / ("memory-" + std::to_string(n) + ".jsonl");
  if (fs::exists(path)) return path;
  const char* types[] = {"person", "project", "Company", "idea", "event"};
  std::ofstream out(path);
  for (int i = 0; i < n; ++i) {
    out << R"({"type":"entity","name":"Entity )" << i << R"(","entityType":")" << types[i % 5]
        << R"(","observations":["Observation one about entity )" << i
        << R"(","Second fact number )" << i * 3 << R"("]})" << "\n";
    // With an even n the target is never the entity itself, since i * 7 + 1 and i differ by the
    // odd number 6i + 1. For n = 10,000, entity 5,000 points to 35,001 % 10,000 = 5,001.
    out << R"({"type":"relation","from":"Entity )" << i << R"(","to":"Entity )"
        << (i * 7 + 1) % n << R"(","relationType":"works with"})" << "\n";
  }
  return path;
}

fs::path notes_folder(int n) {
  fs::path dir = root() / ("notes-" + std::to_string(n));
  if (fs::exists(dir)) return dir;
  for (int i = 0; i < n; ++i) {
    fs::path folder = dir / ("area-" + std::to_string(i % 20));
    fs::create_directories(folder);
    // Each note links to two others by number: note 3 links to 22 and, under an alias, to 44. The
    // temporary stream closes at the end of the statement, so only one note is open at a time.
    std::ofstream(folder / ("Note " + std::to_string(i) + ".md"))
        << "---\ntags: [bench, n" << i % 10 << "]\nstatus: draft\n---\n# Note " << i
        << "\n\nSome prose that links to [[Note " << (i * 7 + 1) % n << "]] and [[Note "
        << (i * 13 + 5) % n << "|another]].\n\n- a list item\n- another one\n";
  }
  return dir;
}

// Shared by all the benchmarks here, so each pass gets a space id of its own and a first run never
// meets entities from an earlier one.
int space_number = 0;

void run(benchmark::State& state, const fs::path& source, bool second_run) {
  for (auto _ : state) {
    state.PauseTiming();
    MemoryRepository repo =
        MemoryRepository::create("bench/import" + std::to_string(space_number++), "", "bench");
    // This untimed import fills the space, so the timed one below finds its source already
    // present.
    if (second_run) run_import(repo, {source.string(), "", false, {}});
    state.ResumeTiming();
    ojson summary = run_import(repo, {source.string(), "", false, {}});
    state.counters["entities"] = static_cast<double>(summary["entities"].get<size_t>());
    state.counters["commits"] = static_cast<double>(summary["commit_count"].get<size_t>());
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(repo.dir(), ec);
    state.ResumeTiming();
  }
}

void BM_MemoryFile(benchmark::State& state) {
  run(state, memory_file(static_cast<int>(state.range(0))), false);
}
void BM_MemoryFileSecondRun(benchmark::State& state) {
  run(state, memory_file(static_cast<int>(state.range(0))), true);
}
void BM_MarkdownFolder(benchmark::State& state) {
  run(state, notes_folder(static_cast<int>(state.range(0))), false);
}
void BM_MarkdownFolderSecondRun(benchmark::State& state) {
  run(state, notes_folder(static_cast<int>(state.range(0))), true);
}

// One iteration stops the library from repeating a long import to settle its count. Wall time also
// covers disk waits and child processes, which this thread's CPU time leaves out.
#define IMPORT_BENCH(fn) \
  BENCHMARK(fn)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()
IMPORT_BENCH(BM_MemoryFile)->Arg(10000)->Arg(100000);
IMPORT_BENCH(BM_MemoryFileSecondRun)->Arg(10000)->Arg(100000);
IMPORT_BENCH(BM_MarkdownFolder)->Arg(10000);
IMPORT_BENCH(BM_MarkdownFolderSecondRun)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  root();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(root(), ec);
  return 0;
}
