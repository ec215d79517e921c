// Recall benchmark: conversation-like and note-like memories in English and Korean, with
// questions and the memories that answer them (see corpus.h). Prints recall@5 and MRR
// (first 10) per language and half for:
//   fts5        plain FTS5 bm25 over the index's full-text table (ZepholPack::find)
//   before      entry search as the engine did it without a sparse encoder (graph.find)
//   after       entry search with the engine's sparse encoder fused in (graph.find)
//   mcp before  the MCP tools' in-memory search without the encoder
//   mcp after   the same with the encoder fused in
// then the fusion-weight grid on the tuning half, and the speed of a 10,000-entity space.
//
// Usage: recall_bench [--skip-speed] [--misses]   (--misses lists the questions "after" misses)
//        recall_bench --dump <dir>   writes the corpora for bridge_check.py
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "corpus.h"
#include "retrieval/retriever.h"
#include "retrieval/word_encoder.h"
#include "service/engine_service.h"
#include "zmd/compose.h"
#include "zmd/models.h"

namespace fs = std::filesystem;
using namespace recall_bench;
using zephol::HybridOptions;
using zephol::Retriever;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the calling thread in milliseconds: steady on a machine shared with other
// work, where wall time mostly measures the wait for a core.
double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The memories as one ZMD document text, as a space's head holds them.
std::vector<std::string> zmd_texts(const Corpus& corpus) {
  std::string text;
  for (const Memory& m : corpus.memories) {
    zephol::ojson fields = zephol::ojson::object();
    for (const auto& [k, v] : m.fields) fields[k] = v;
    text += zephol::compose_commit(m.name, m.type, fields);
    text += "\n";
  }
  return {text};
}

struct Score {
  double recall5 = 0, mrr = 0;
  int questions = 0;
};

using Search = std::function<std::vector<std::string>(const std::string&)>;

bool g_show_misses = false;

Score measure(const Corpus& corpus, bool tuning, const Search& search, bool show = false) {
  Score s;
  for (const Question& q : corpus.questions) {
    if (q.tuning != tuning) continue;
    std::vector<std::string> ids = search(q.text);
    std::vector<std::string> answers;
    for (const std::string& name : q.answers) answers.push_back(zephol::entity_id(name));
    int found = 0;
    double rr = 0;
    for (size_t r = 0; r < ids.size() && r < 10; ++r) {
      if (std::find(answers.begin(), answers.end(), ids[r]) == answers.end()) continue;
      if (r < 5) ++found;
      if (rr == 0) rr = 1.0 / static_cast<double>(r + 1);
    }
    if (show && g_show_misses && found == 0) {
      std::printf("miss: %s -> %s | got", q.text.c_str(), answers[0].c_str());
      for (size_t r = 0; r < ids.size() && r < 5; ++r) std::printf(" %s", ids[r].c_str());
      std::printf("\n");
    }
    s.recall5 += static_cast<double>(found) / static_cast<double>(answers.size());
    s.mrr += rr;
    ++s.questions;
  }
  if (s.questions) {
    s.recall5 /= s.questions;
    s.mrr /= s.questions;
  }
  return s;
}

std::vector<std::string> card_ids(const zephol::RetrievalResult& r) {
  std::vector<std::string> ids;
  for (const auto& c : r.cards) ids.push_back(c.id);
  return ids;
}

// The engine's retrievers over one corpus: the index built as the engine builds it
// (open_or_build_index) without and with the sparse encoder, and the in-memory ones.
struct Engines {
  std::shared_ptr<Retriever> before, after, mcp_before, mcp_after;
};

Engines engines_for(const Corpus& corpus, const fs::path& dir) {
  const auto texts = zmd_texts(corpus);
  Engines e;
  e.before = zephol::open_or_build_index((dir / (corpus.language + "-before.db")).string(), texts,
                                         "head", nullptr);
  e.after = zephol::open_or_build_index((dir / (corpus.language + "-after.db")).string(), texts,
                                        "head", zephol::engine_sparse_encoder());
  auto index = zephol::index_from_contents(texts);
  e.mcp_before = std::make_shared<Retriever>(index);
  e.mcp_after = std::make_shared<Retriever>(index, nullptr, zephol::LayerFn{},
                                            zephol::engine_sparse_encoder());
  return e;
}

void print_recall(const std::vector<Corpus>& corpora, std::vector<Engines>& engines) {
  std::printf("\n## recall (k = 5; MRR over the first 10)\n\n");
  std::printf("| language | half | questions | configuration | recall@5 | MRR |\n");
  std::printf("|---|---|---:|---|---:|---:|\n");
  for (size_t i = 0; i < corpora.size(); ++i) {
    const Corpus& c = corpora[i];
    Engines& e = engines[i];
    const std::vector<std::pair<const char*, Search>> configs = {
        {"fts5", [&](const std::string& q) {
           std::vector<std::string> ids;
           for (auto& h : e.before->pack()->find(q, 10)) ids.push_back(h.id);
           return ids;
         }},
        {"before", [&](const std::string& q) { return card_ids(e.before->find(q, 10)); }},
        {"after", [&](const std::string& q) { return card_ids(e.after->find(q, 10)); }},
        {"mcp before", [&](const std::string& q) { return card_ids(e.mcp_before->find(q, 10)); }},
        {"mcp after", [&](const std::string& q) { return card_ids(e.mcp_after->find(q, 10)); }},
    };
    for (bool tuning : {true, false}) {
      for (const auto& [label, search] : configs) {
        Score s = measure(c, tuning, search, std::string(label) == "after");
        std::printf("| %s | %s | %d | %s | %.3f | %.3f |\n", c.language.c_str(),
                    tuning ? "tuning" : "checking", s.questions, label, s.recall5, s.mrr);
      }
    }
  }
}

// Fusion weights tried on the tuning half; the sparse list's weight against full text 1.0.
void print_grid(const std::vector<Corpus>& corpora, std::vector<Engines>& engines) {
  std::printf("\n## fusion grid (tuning half; full-text weight 1.0)\n\n");
  std::printf("| sparse weight | rrf k | en recall@5 | en MRR | ko recall@5 | ko MRR | mean recall@5 |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
  for (int rrf_k : {20, 60}) {
    for (double w : {0.5, 1.0, 2.0, 3.0, 5.0, 8.0, 12.0, 20.0, 1e6}) {
      HybridOptions o = zephol::kEntryFusion;
      o.w_sparse = w;
      o.rrf_k = rrf_k;
      double sum = 0;
      std::printf("| %.1f | %d ", w, rrf_k);
      for (size_t i = 0; i < corpora.size(); ++i) {
        engines[i].after->set_fusion(o);
        Score s = measure(corpora[i], true, [&](const std::string& q) {
          return card_ids(engines[i].after->find(q, 10));
        });
        engines[i].after->set_fusion(zephol::kEntryFusion);
        std::printf("| %.3f | %.3f ", s.recall5, s.mrr);
        sum += s.recall5;
      }
      std::printf("| %.3f |\n", sum / static_cast<double>(corpora.size()));
    }
  }
  std::printf("\nengine default: sparse weight %.1f, rrf k %d\n", zephol::kEntryFusion.w_sparse,
              zephol::kEntryFusion.rrf_k);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double p95(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

void print_speed(const fs::path& dir) {
  // About 10,000 entities: 340 conversations of ~29 turns and the notes.
  Corpus big = english_corpus(380, 7);
  const auto texts = zmd_texts(big);
  std::printf("\n## speed (%zu entities, %zu questions asked 3 times; index built by open_or_build_index: parse, merge, fill, reload)\n\n",
              big.memories.size(), big.questions.size());
  std::printf("| configuration | index build ms, wall (best of 3) | index build ms, CPU | index file KB | warm find median ms (CPU) | warm find p95 ms (CPU) | warm find median ms (wall) |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  for (bool with_encoder : {false, true}) {
    const fs::path path = dir / (with_encoder ? "big-after.db" : "big-before.db");
    auto encoder = with_encoder ? zephol::engine_sparse_encoder() : nullptr;
    double best = 1e18, best_cpu = 1e18;
    std::shared_ptr<Retriever> r;
    for (int run = 0; run < 3; ++run) {
      r.reset();
      fs::remove(path);
      auto start = Clock::now();
      const double cpu_start = cpu_ms();
      r = zephol::open_or_build_index(path.string(), texts, "head-" + std::to_string(run), encoder);
      best_cpu = std::min(best_cpu, cpu_ms() - cpu_start);
      best = std::min(best, ms_since(start));
    }
    const double kb = static_cast<double>(fs::file_size(path)) / 1024.0;
    for (const Question& q : big.questions) r->find(q.text, 5);  // warm: statistics loaded
    std::vector<double> times, walls;
    for (int round = 0; round < 3; ++round) {
      for (const Question& q : big.questions) {
        auto start = Clock::now();
        const double cpu_start = cpu_ms();
        r->find(q.text, 5);
        times.push_back(cpu_ms() - cpu_start);
        walls.push_back(ms_since(start));
      }
    }
    std::printf("| %s | %.0f | %.0f | %.0f | %.3f | %.3f | %.3f |\n", with_encoder ? "after" : "before",
                best, best_cpu, kb, median(times), p95(times), median(walls));
    if (g_show_misses) {
      std::vector<std::pair<double, std::string>> slow;
      for (size_t i = 0; i < big.questions.size(); ++i) slow.emplace_back(times[i], big.questions[i].text);
      std::sort(slow.rbegin(), slow.rend());
      for (size_t i = 0; i < 5 && i < slow.size(); ++i) std::printf("slow: %.2f ms %s\n", slow[i].first, slow[i].second.c_str());
    }
  }
}

}  // namespace

// Writes each corpus as one ZMD text and its questions as JSON lines, for bridge_check.py.
void dump(const std::vector<Corpus>& corpora, const fs::path& out) {
  fs::create_directories(out);
  for (const Corpus& c : corpora) {
    std::FILE* zmd = std::fopen((out / (c.language + ".zmd")).c_str(), "w");
    const std::string text = zmd_texts(c)[0];
    std::fwrite(text.data(), 1, text.size(), zmd);
    std::fclose(zmd);
    std::FILE* qs = std::fopen((out / (c.language + "-questions.jsonl")).c_str(), "w");
    for (const Question& q : c.questions) {
      zephol::ojson line = {{"query", q.text}, {"tuning", q.tuning}};
      line["answers"] = zephol::ojson::array();
      for (const std::string& name : q.answers) line["answers"].push_back(zephol::entity_id(name));
      const std::string row = line.dump(-1, ' ', false) + "\n";
      std::fwrite(row.data(), 1, row.size(), qs);
    }
    std::fclose(qs);
  }
}

int main(int argc, char** argv) {
  bool speed = true;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--skip-speed") speed = false;
    if (std::string(argv[i]) == "--misses") g_show_misses = true;
    if (std::string(argv[i]) == "--dump" && i + 1 < argc) {
      dump({english_corpus(24, 21), korean_corpus(24, 21)}, argv[++i]);
      return 0;
    }
  }
  const fs::path dir = fs::temp_directory_path() / ("zephol-recall-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<Corpus> corpora = {english_corpus(24, 21), korean_corpus(24, 21)};
  std::printf("# recall benchmark\n");
  for (const Corpus& c : corpora) {
    size_t tuning = std::count_if(c.questions.begin(), c.questions.end(),
                                  [](const Question& q) { return q.tuning; });
    std::printf("%s: %zu memories, %zu questions (%zu tuning, %zu checking)\n", c.language.c_str(),
                c.memories.size(), c.questions.size(), tuning, c.questions.size() - tuning);
  }
  std::vector<Engines> engines;
  for (const Corpus& c : corpora) engines.push_back(engines_for(c, dir));
  print_recall(corpora, engines);
  print_grid(corpora, engines);
  engines.clear();
  if (speed) print_speed(dir);
  std::error_code ec;
  if (std::getenv("RECALL_BENCH_KEEP")) std::printf("kept %s\n", dir.c_str());
  else fs::remove_all(dir, ec);
  return 0;
}
