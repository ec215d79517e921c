// The history and status methods on a space with 5,000 commits. The fixture is written
// with git fast-import in a temporary data root: every commit changes one document and
// carries a ZMD body naming one of 500 entities; "Pricing V2" is written by every 10th
// commit, "Rare Note" by every 1,000th; every 50th commit records a decision and every
// 100th adds or resolves a blocker.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bridge/registry.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "handlers/all_methods.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/process.h"

namespace fs = std::filesystem;
using namespace zephol;

namespace {

constexpr int kCommits = 5000;
const char* kSpace = "bench/history";

// The count is in bytes and fast-import reads exactly that many, so the text may hold newlines or
// lines that look like commands.
std::string data_block(const std::string& text) {
  return "data " + std::to_string(text.size()) + "\n" + text + "\n";
}

std::string commit_message(int i) {
  // The two special cases can't overlap, since a number ending in 7 isn't a multiple of 10. Rare
  // Note falls on commits 7, 1007, 2007, 3007 and 4007, while Pricing V2 gets 500 commits.
  std::string entity = (i % 10 == 0)     ? "Pricing V2"
                       : (i % 1000 == 7) ? "Rare Note"
                                         : "Topic " + std::to_string(i % 500);
  // The status changes every 30 commits, so Pricing V2 repeats a value: commits 30, 40 and 50 all
  // write v1.
  std::string body = "[[" + entity + "]]\n>>status: v" + std::to_string(i / 30) +
                     "\n>>note: change number " + std::to_string(i) +
                     " touches [[Topic " + std::to_string((i * 7) % 500) + "]]\n";
  std::string headers = "ZCP-Type: note\nZCP-Agent: bench";
  if (i % 50 == 0)
    headers = "ZCP-Type: decision\nZCP-Decision: Decision " + std::to_string(i) +
              "\nZCP-Decision-Why: measured\nZCP-Agent: bench";
  // Replaces the decision headers set just above, so decisions remain only on odd multiples of 50,
  // such as 50 and 150. The blocker number is (i % 1000) / 200: Blocker 1 is added at 300 and
  // resolved at 1200. Blockers 1 to 4 are added again from 4300 to 4900 with no later resolution.
  if (i % 100 == 0)
    headers = std::string("ZCP-Type: ") + (i % 200 == 0 ? "blocker_resolved" : "blocker_added") +
              "\nZCP-Blocker: Blocker " + std::to_string(i % 1000 / 200) +
              "\nZCP-Agent: bench";
  // The body already ends in a newline, so the extra one leaves a blank line and the headers form
  // the last paragraph, where Git looks for trailers.
  return "change " + std::to_string(i) + "\n\n" + body + "\n" + headers;
}

void build_fixture(const fs::path& dir) {
  fs::create_directories(dir);
  std::string stream;
  stream.reserve(8 << 20);
  const long long start = 1'700'000'000;
  for (int i = 1; i <= kCommits; ++i) {
    stream += "commit refs/heads/main\nmark :" + std::to_string(i) + "\n";
    stream += "author Bench <bench@example.com> " + std::to_string(start + i * 60) + " +0000\n";
    stream += "committer Bench <bench@example.com> " + std::to_string(start + i * 60) + " +0000\n";
    stream += data_block(commit_message(i));
    // The first commit has no parent and becomes the root of the history.
    if (i > 1) stream += "from :" + std::to_string(i - 1) + "\n";
    // The 500 paths are each rewritten ten times. The path follows i % 500 even when the message
    // names another entity: commit 10 speaks of Pricing V2 but changes topics/t10.md.
    stream += "M 100644 inline topics/t" + std::to_string(i % 500) + ".md\n";
    stream += data_block("[[Topic " + std::to_string(i % 500) + "]]\n>>status: v" +
                         std::to_string(i / 30) + "\n");
    stream += "\n";
  }
  auto run = [&](std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "git");
    ProcessOptions options;
    options.cwd = dir.string();
    options.stdin_data = input;
    options.timeout = std::chrono::minutes(5);
    ProcessResult r = run_process(args, options);
    // After the insert above, args[1] is the Git subcommand. Throwing here keeps a half-built
    // history from being measured.
    if (r.exit_code != 0) throw Error("fixture step failed: " + args[1] + ": " + r.err);
  };
  run({"init", "-q", "-b", "main"});
  run({"fast-import", "--quiet"}, stream);
  // fast-import fills neither the index nor the working tree. HEAD is already on main, so a plain
  // checkout would keep the absent files as local deletions; -f writes them out.
  run({"checkout", "-q", "-f", "main"});
}

struct Fixture {
  Registry registry;
  fs::path root;
  Fixture() {
    root = fs::temp_directory_path() / ("zephol-legacy-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "home");
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("ZEPHOL_DIR", (root / "data").c_str(), 1);
    unsetenv("GIT_REPOS_PATH");
    // The environment is set before the space's path is looked up, so the history lands under the
    // temporary root.
    build_fixture(space_dir(kSpace));
    register_all_methods(registry);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Built on first use, which run_method reaches before its timed loop, then shared by the
// benchmarks and removed at program exit.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void run_method(benchmark::State& state, const char* method, ojson params) {
  Fixture& f = fixture();
  params["space_id"] = kSpace;
  size_t size = 0;
  for (auto _ : state) {
    ojson r = f.registry.dispatch(method, params);
    // A string result counts its own bytes, any other the length of its JSON text. This happens
    // inside the loop, so the time for a non-string result includes one serialisation.
    size = r.is_string() ? r.get<std::string>().size() : r.dump().size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["result_bytes"] = static_cast<double>(size);
}

// The floor under every method here: one log read of a single commit.
void BM_SpaceLog1(benchmark::State& s) { run_method(s, "space.log", {{"limit", 1}}); }
void BM_SpaceStatus(benchmark::State& s) { run_method(s, "space.status", ojson::object()); }
void BM_FieldHistory_Frequent(benchmark::State& s) {
  run_method(s, "graph.field_history", {{"entity", "Pricing V2"}});
}
void BM_FieldHistory_Rare(benchmark::State& s) {
  run_method(s, "graph.field_history", {{"entity", "Rare Note"}});
}
void BM_History(benchmark::State& s) {
  run_method(s, "graph.history", {{"entity", "Pricing V2"}});
}
void BM_DecisionChain(benchmark::State& s) { run_method(s, "graph.decision_chain", ojson::object()); }
void BM_Search(benchmark::State& s) {
  run_method(s, "graph.search", {{"query", "why decision 4800 pricing"}});
}

}  // namespace

BENCHMARK(BM_SpaceLog1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpaceStatus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldHistory_Frequent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldHistory_Rare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_History)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecisionChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
