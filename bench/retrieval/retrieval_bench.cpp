// Retrieval timings over synthetic graphs: filling a pack (materialize), reloading it
// (hydrate), and per-query latency percentiles of entry search, hybrid search, why-chains
// and expand. Prints one table row per graph size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <ctime>
#include <string>
#include <vector>

#include "retrieval/retriever.h"
#include "retrieval/sparse.h"
#include "store/pack.h"

namespace {

using Clock = std::chrono::steady_clock;
using zephol::ZMDDocument;
using zephol::ZMDEdge;
using zephol::ZMDEntity;

// Wall time since start, with fractions of a millisecond. The clock is steady, so a change of the
// system time during a run cannot distort the result.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the calling thread in milliseconds: stable on a loaded machine, where wall
// time mostly measures the wait for a core.
double cpu_ms() {
  // Only the calling thread is counted, so work handed to another thread would not show up in
  // figures taken with this clock.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  // Dividing by a floating-point constant keeps the part below a millisecond: 2 s and 500,000 ns
  // give 2000.5.
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Builds n words of two to four random syllables. Duplicates are not removed, so a word that was
// drawn twice is also picked more often later.
std::vector<std::string> vocabulary(std::mt19937& rng, size_t n) {
  static const char* syllables[] = {"ka", "lo", "mi", "ren", "tor", "va", "shi", "pen", "dra",
                                    "qu", "el", "zan", "mor", "pri", "cel", "ux", "bo", "fin"};
  std::uniform_int_distribution<size_t> pick(0, std::size(syllables) - 1);
  std::uniform_int_distribution<int> len(2, 4);
  std::vector<std::string> words;
  for (size_t i = 0; i < n; ++i) {
    std::string w;
    // The length is drawn once, when the loop starts; j then counts down.
    for (int j = len(rng); j > 0; --j) w += syllables[pick(rng)];
    words.push_back(w);
  }
  return words;
}

// A space-like graph: projects and people, thoughts linked into reasoning chains, each
// thought filed under a project.
ZMDDocument synthetic(size_t n, const std::vector<std::string>& words, std::mt19937& rng) {
  // Types for entities other than projects. Each one also appears in the layer lists in main, so a
  // type added here needs an entry there too.
  static const char* kTypes[] = {"decision", "question", "insight", "idea", "person",
                                 "tool",     "goal",     "event",   "blocker", "concept"};
  static const char* kRoles[] = {"derived-from", "supports", "raises", "closes"};
  std::uniform_int_distribution<size_t> word(0, words.size() - 1);
  std::uniform_int_distribution<size_t> type(0, std::size(kTypes) - 1);
  std::uniform_int_distribution<size_t> role(0, std::size(kRoles) - 1);
  ZMDDocument doc;
  // One entity in a hundred is a project, and at least one, so that the modulo that picks a
  // project below never divides by zero: 1000 entities give 10 projects.
  const size_t projects = std::max<size_t>(1, n / 100);
  std::vector<std::string> names;
  for (size_t i = 0; i < n; ++i) {
    ZMDEntity e;
    // The index at the end makes the name unique even when the same words are drawn again, so no
    // entity overwrites another and the document really holds n of them.
    e.name = words[word(rng)] + " " + words[word(rng)] + " " + std::to_string(i);
    e.type = i < projects ? "project" : kTypes[type(rng)];
    e.references = 1 + static_cast<int64_t>(rng() % 5);
    std::string what, why;
    for (int j = 0; j < 8; ++j) what += (j ? " " : "") + words[word(rng)];
    for (int j = 0; j < 6; ++j) why += (j ? " " : "") + words[word(rng)];
    e.fields.insert_or_assign("what", what);
    e.fields.insert_or_assign("why", why);
    if (rng() % 4 == 0) e.fields.insert_or_assign("status", "active");
    names.push_back(e.name);
    // The key comes from the copy in names, because e is being moved away in the same call.
    doc.entities.insert_or_assign(names.back(), std::move(e));
  }
  // Projects fill the first indexes, so starting after them gives each other entity exactly one
  // part_of edge to a project.
  for (size_t i = projects; i < n; ++i) {
    doc.edges.push_back({names[i], names[rng() % projects], "part_of", "forward"});
    size_t parents = 1 + rng() % 2;
    // The first entity after the projects has no predecessor, and without the i > projects test
    // the modulo below would divide by zero.
    for (size_t p = 0; p < parents && i > projects; ++p) {
      // Steps back at most 50 places and never into the projects, so reasoning edges always point
      // to an earlier entity and cannot form a cycle. With 10 projects and i = 12, back is 1 or 2
      // and the parent is 11 or 10.
      size_t back = 1 + rng() % std::min<size_t>(i - projects, 50);
      doc.edges.push_back({names[i], names[i - back], kRoles[role(rng)], "forward"});
    }
    // Roughly one entity in three gets this extra edge. Its target can be any entity, including a
    // project, a later one or itself, so these edges may close cycles.
    if (rng() % 3 == 0) doc.edges.push_back({names[i], names[rng() % n], "uses", "forward"});
  }
  return doc;
}

struct Percentiles {
  double p50 = 0, p95 = 0;
  double cards = 0;  // mean cards per answer
};

// Calls fn with 0 to runs - 1 and sorts the CPU times; runs must be above zero. For 400 runs p50
// is the sorted entry 200 and p95 entry 380. The answer is a temporary that dies at the end of its
// statement, so freeing it is part of the measured time.
template <class Fn>
Percentiles measure(int runs, Fn fn) {
  std::vector<double> t;
  t.reserve(runs);
  size_t cards = 0;
  for (int i = 0; i < runs; ++i) {
    double start = cpu_ms();
    cards += fn(i).cards.size();
    t.push_back(cpu_ms() - start);
  }
  std::sort(t.begin(), t.end());
  return {t[t.size() / 2], t[std::min(t.size() - 1, t.size() * 95 / 100)],
          static_cast<double>(cards) / runs};
}

}  // namespace

// For each size, builds one graph, times filling and reloading a plain pack, fills a second pack
// with sparse postings, then runs the queries over both and prints a row. Arguments replace the
// default sizes.
int main(int argc, char** argv) {
  std::vector<size_t> sizes = {1000, 10000, 100000};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  }
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "zephol-retrieval-bench";
  std::filesystem::create_directories(dir);

  std::printf("CPU milliseconds of the calling thread (wall milliseconds in brackets).\n");
  std::printf("| entities | materialize | hydrate | find p50/p95 | find_hybrid p50/p95 | "
              "recall_why p50/p95 | expand p50/p95 | cards find/why/expand |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (size_t n : sizes) {
    // Reseeding for each size gives the same 3000 words every time, so the rows differ in graph
    // size and not in vocabulary. An extra draw anywhere shifts all later ones and changes the
    // graph.
    std::mt19937 rng(42);
    std::vector<std::string> words = vocabulary(rng, 3000);
    ZMDDocument doc = synthetic(n, words, rng);
    std::vector<std::pair<std::string, std::string>> layers;
    for (const char* t : {"decision", "question", "insight", "idea", "goal", "blocker", "concept"}) {
      layers.emplace_back(t, "knowing");
    }
    for (const char* t : {"person", "tool", "event", "project"}) layers.emplace_back(t, "subject");

    // Plain index pack: full text only. Fills and reloads are repeated and the median kept,
    // which steadies the figures on a busy machine.
    std::filesystem::path path = dir / ("plain-" + std::to_string(n) + ".db");
    zephol::MaterializeOptions options;
    options.layers = layers;
    // Repeat counts are odd (1 or 3 fills, 3 or 5 reloads), so the median is a true middle value.
    const int repeats = n >= 100000 ? 1 : 3;
    std::vector<double> fill_cpu, fill_wall, load_cpu, load_wall;
    std::shared_ptr<zephol::ZepholPack> pack;
    std::shared_ptr<const zephol::GraphIndex> ix;
    for (int rep = 0; rep < repeats; ++rep) {
      // The previous pack is closed before its file is deleted, so each fill starts from an empty
      // file. The last pack stays open for the reloads and queries.
      if (pack) pack->close();
      std::filesystem::remove(path);
      auto start = Clock::now();
      double cpu_start = cpu_ms();
      pack = std::shared_ptr<zephol::ZepholPack>(zephol::ZepholPack::create(path.string()));
      pack->materialize(doc, options);
      fill_wall.push_back(ms_since(start));
      fill_cpu.push_back(cpu_ms() - cpu_start);
    }
    for (int rep = 0; rep < repeats + 2; ++rep) {
      auto start = Clock::now();
      double cpu_start = cpu_ms();
      ix = pack->hydrate();
      load_wall.push_back(ms_since(start));
      load_cpu.push_back(cpu_ms() - cpu_start);
    }
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    double materialize_cpu = median(fill_cpu), materialize_ms = median(fill_wall);
    double hydrate_cpu = median(load_cpu), hydrate_ms = median(load_wall);

    // Hybrid pack: full text plus lexical sparse postings.
    auto lexical = std::make_shared<zephol::LexicalEncoder>();
    std::filesystem::path hpath = dir / ("hybrid-" + std::to_string(n) + ".db");
    std::filesystem::remove(hpath);
    auto hpack = std::shared_ptr<zephol::ZepholPack>(zephol::ZepholPack::create(hpath.string()));
    // Set only after the plain fills, so the plain pack has no sparse postings. The options hold a
    // raw pointer, so lexical must stay alive through materialize.
    options.sparse = lexical.get();
    hpack->materialize(doc, options);

    zephol::Retriever retriever(ix, pack);
    // Shares the graph loaded from the plain pack, which fits because both packs were filled from
    // the same document. The encoder that wrote the postings also encodes the queries.
    zephol::Retriever hybrid(ix, hpack, {}, lexical);
    const auto& ids = ix->entity_ids();
    std::uniform_int_distribution<size_t> word(0, words.size() - 1);
    std::vector<std::string> queries;
    for (int i = 0; i < 400; ++i) {
      // Even entries have two words and odd ones a single word. Both searches get the same list,
      // so their columns can be compared.
      queries.push_back(i % 2 ? words[word(rng)] : words[word(rng)] + " " + words[word(rng)]);
    }
    retriever.find(queries[0]);  // warm the statement cache
    hybrid.find(queries[0]);
    Percentiles find = measure(400, [&](int i) { return retriever.find(queries[i]); });
    Percentiles find_hybrid = measure(400, [&](int i) { return hybrid.find(queries[i]); });
    Percentiles why = measure(400, [&](int i) {
      // The stride spreads the starting points over the graph instead of taking neighbours: with
      // 1000 ids, i = 1 gives 919 and i = 2 gives 838.
      return retriever.recall_why(ids[(static_cast<size_t>(i) * 7919) % ids.size()]);
    });
    Percentiles expand = measure(400, [&](int i) {
      return retriever.expand(ids[(static_cast<size_t>(i) * 104729) % ids.size()]);
    });

    std::printf("| %zu | %.0f (%.0f) | %.0f (%.0f) | %.3f / %.3f | %.3f / %.3f | %.3f / %.3f | "
                "%.3f / %.3f | %.1f / %.1f / %.1f |\n",
                n, materialize_cpu, materialize_ms, hydrate_cpu, hydrate_ms, find.p50, find.p95,
                find_hybrid.p50, find_hybrid.p95, why.p50, why.p95, expand.p50, expand.p95,
                find.cards, why.cards, expand.cards);
    // Shows each finished row at once, even when the output goes to a pipe, since larger sizes can
    // take long.
    std::fflush(stdout);
    pack->close();
    hpack->close();
    // Only the presence of the variable counts, so even an empty value keeps the files.
    if (!std::getenv("ZEPHOL_BENCH_KEEP")) {
      std::filesystem::remove(path);
      std::filesystem::remove(hpath);
    }
  }
  if (!std::getenv("ZEPHOL_BENCH_KEEP")) std::filesystem::remove_all(dir);
  return 0;
}
