// Recall benchmark: conversation-like and note-like memories in English and Korean, with
// questions and the memories that answer them (see corpus.h). Prints recall@5 and MRR
// (first 10) per language and half for:
//   fts5        plain FTS5 bm25 over the index's full-text table (ZepholPack::find)
//   before      entry search as the engine did it without a sparse encoder (graph.find)
//   after       entry search with the engine's sparse encoder fused in (graph.find)
//   mcp before  the MCP tools' in-memory search without the encoder
//   mcp after   the same with the encoder fused in
//   dense       the standard dense model's list alone (cosine over the index's vectors)
//   hybrid      entry search with the sparse encoder and the dense model fused in
// then the fusion-weight grids on the tuning half, cross-lingual questions (Korean over
// English memories and the reverse, none sharing a word with its answer), and the speed
// of a 10,000-entity space. The dense rows need the standard model in the local model
// cache (fetched there on first use); without it they are left out with the reason.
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
#include "measure.h"
#include "retrieval/retriever.h"
#include "retrieval/semantic.h"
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

bool g_show_misses = false;

// Prints a question the search missed (with --misses).
void print_miss(const Question& q, const std::string& answer, const std::vector<std::string>& ids) {
  std::printf("miss: %s -> %s | got", q.text.c_str(), answer.c_str());
  for (size_t r = 0; r < ids.size() && r < 5; ++r) std::printf(" %s", ids[r].c_str());
  std::printf("\n");
}

// The engine's retrievers over one corpus: the index built as the engine builds it
// (open_or_build_index) without and with the sparse encoder, and the in-memory ones.
struct Engines {
  std::shared_ptr<Retriever> before, after, mcp_before, mcp_after, hybrid;
};

// The standard dense model, or nullptr (with the reason printed once) when it cannot load.
std::shared_ptr<const zephol::DenseEncoder> dense_model() {
  static const std::shared_ptr<const zephol::DenseEncoder> model = []() -> std::shared_ptr<const zephol::DenseEncoder> {
    try {
      return zephol::load_dense(zephol::DEFAULT_MODEL, [](const std::string&) {});
    } catch (const std::exception& e) {
      std::printf("(no dense rows: %s)\n", e.what());
      return nullptr;
    }
  }();
  return model;
}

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
  if (auto dense = dense_model())
    e.hybrid = zephol::open_or_build_index((dir / (corpus.language + "-hybrid.db")).string(), texts,
                                           "head", zephol::engine_sparse_encoder(), dense);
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
        {"dense", [&](const std::string& q) {
           std::vector<std::string> ids;
           if (!e.hybrid) return ids;
           for (auto& h : e.hybrid->pack()->find_dense(dense_model()->encode_one(q), 10)) ids.push_back(h.id);
           return ids;
         }},
        {"hybrid", [&](const std::string& q) {
           return e.hybrid ? card_ids(e.hybrid->find(q, 10)) : std::vector<std::string>{};
         }},
    };
    for (bool tuning : {true, false}) {
      for (const auto& [label, search] : configs) {
        if (!e.hybrid && (std::string(label) == "dense" || std::string(label) == "hybrid")) continue;
        Score s = measure(c, tuning, search,
                          g_show_misses && std::string(label) == "after" ? MissFn(print_miss) : MissFn{});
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

// The dense list's weight (full text 1.0, sparse at the engine's weight) on the tuning
// half, and the checking half at each weight for comparison.
void print_dense_grid(const std::vector<Corpus>& corpora, std::vector<Engines>& engines) {
  if (!engines[0].hybrid) return;
  std::printf("\n## dense weight (full text 1.0, sparse %.1f, rrf k %d)\n\n", zephol::kEntryFusion.w_sparse,
              zephol::kEntryFusion.rrf_k);
  std::printf("| dense weight | en tuning recall@5 | ko tuning recall@5 | mean tuning | en checking | ko checking | mean checking |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
  for (double w : {0.0, 1.0, 2.0, 5.0, 10.8, 20.0}) {
    HybridOptions o = zephol::kEntryFusion;
    o.w_dense = w;
    double score[2][2];
    for (size_t i = 0; i < corpora.size(); ++i) {
      engines[i].hybrid->set_fusion(o);
      for (int half = 0; half < 2; ++half)
        score[half][i] = measure(corpora[i], half == 0, [&](const std::string& q) {
                           return card_ids(engines[i].hybrid->find(q, 10));
                         }).recall5;
      engines[i].hybrid->set_fusion(zephol::kEntryFusion);
    }
    std::printf("| %.1f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n", w, score[0][0], score[0][1],
                (score[0][0] + score[0][1]) / 2, score[1][0], score[1][1], (score[1][0] + score[1][1]) / 2);
  }
  std::printf("\nengine default: dense weight %.1f\n", zephol::kEntryFusion.w_dense);
}

// Memories in one language and questions about them in the other (or in the same one
// with other words): only the dense list can connect them.
struct CrossCase {
  const char* memory_name;
  const char* memory_what;
  const char* question;
};

void print_cross_lingual(const fs::path& dir) {
  auto dense = dense_model();
  if (!dense) return;
  const std::vector<std::pair<const char*, std::vector<CrossCase>>> sets = {
      {"Korean questions, English memories",
       {{"Kettle Upgrade", "the new kettle boils water in half the time", "물을 더 빨리 끓이는 주전자"},
        {"Dog Adoption", "we researched agencies that place older dogs", "노령견 입양 기관 조사"},
        {"Marathon Training", "training every morning for the city half marathon", "하프 마라톤 준비"},
        {"Roof Repair", "the roof leaks during heavy rain and needs fixing", "비가 오면 지붕이 샌다"},
        {"Sourdough Baking", "baking rye sourdough loaves on sundays", "호밀빵 굽기"},
        {"Chess Lessons", "teaching chess to children at the library", "도서관에서 아이들에게 체스 가르치기"},
        {"Budget Review", "the quarterly budget is over by ten percent", "분기 예산 초과"},
        {"Hiring Plan", "two backend engineers join the team in spring", "봄에 개발자 채용"},
        {"Flight Booking", "booked the flight to Lisbon for the conference", "리스본행 항공권 예약"},
        {"Garden Tomatoes", "planting tomatoes and basil in raised beds", "텃밭에 토마토 심기"},
        {"Piano Recital", "practising a short piano piece for the recital", "피아노 발표회 연습"},
        {"Server Outage", "the database server went down overnight", "밤새 데이터베이스가 멈췄다"}}},
      {"English questions, Korean memories",
       {{"주전자 교체", "새 주전자는 물을 절반의 시간에 끓인다", "a kettle that boils water faster"},
        {"노령견 입양", "나이 든 개를 입양시키는 기관들을 조사했다", "researching adoption of older dogs"},
        {"마라톤 훈련", "시민 하프 마라톤을 위해 매일 아침 달린다", "half marathon preparation"},
        {"지붕 수리", "폭우가 오면 지붕에서 물이 샌다", "the roof leaks when it rains"},
        {"빵 굽기", "일요일마다 호밀 사워도우 빵을 굽는다", "baking rye bread"},
        {"체스 수업", "도서관에서 아이들에게 체스를 가르친다", "chess lessons for kids"},
        {"예산 검토", "분기 예산이 십 퍼센트 초과되었다", "quarterly budget overrun"},
        {"채용 계획", "봄에 백엔드 개발자 두 명이 합류한다", "hiring engineers in spring"},
        {"항공권 예약", "학회 때문에 리스본행 비행기를 예약했다", "flight to Lisbon"},
        {"토마토 재배", "텃밭에 토마토와 바질을 심었다", "growing tomatoes in the garden"},
        {"피아노 발표회", "발표회를 위해 짧은 피아노 곡을 연습한다", "piano recital practice"},
        {"서버 장애", "밤사이 데이터베이스 서버가 다운되었다", "the database crashed overnight"}}},
      {"Same language, no shared word",
       {{"Kettle Upgrade", "the new kettle boils water in half the time", "quicker way to heat tea"},
        {"Roof Repair", "the roof leaks during heavy rain and needs fixing", "ceiling drips in storms"},
        {"Budget Review", "the quarterly budget is over by ten percent", "we spent too much money"},
        {"Hiring Plan", "two backend engineers join the team in spring", "recruiting developers"},
        {"Server Outage", "the database server went down overnight", "nightly crash of our storage"},
        {"주전자 교체", "새 주전자는 물을 절반의 시간에 끓인다", "차를 빨리 데우는 방법"},
        {"지붕 수리", "폭우가 오면 지붕에서 물이 샌다", "천장에서 빗물이 떨어진다"},
        {"채용 계획", "봄에 백엔드 개발자 두 명이 합류한다", "신입 엔지니어 모집"}}},
  };
  std::printf("\n## cross-lingual (recall@1 and recall@5; each set is its own space of its memories)\n\n");
  std::printf("| question set | questions | configuration | recall@1 | recall@5 |\n|---|---:|---|---:|---:|\n");
  int set_no = 0;
  for (const auto& [title, cases] : sets) {
    std::string text;
    for (const CrossCase& c : cases)
      text += "[[" + std::string(c.memory_name) + "]]\n>>what: " + c.memory_what + "\n";
    const std::vector<std::string> texts = {text};
    const std::string base = (dir / ("cross-" + std::to_string(++set_no))).string();
    auto lexical = zephol::open_or_build_index(base + "-lexical.db", texts, "head", zephol::engine_sparse_encoder());
    auto hybrid = zephol::open_or_build_index(base + "-hybrid.db", texts, "head", zephol::engine_sparse_encoder(), dense);
    for (const auto& [label, r] : {std::pair{"after (lexical)", lexical}, std::pair{"hybrid", hybrid}}) {
      int at1 = 0, at5 = 0;
      if (r == hybrid && std::getenv("RECALL_BENCH_DENSE_WEIGHT")) {
        HybridOptions o = zephol::kEntryFusion;
        o.w_dense = std::atof(std::getenv("RECALL_BENCH_DENSE_WEIGHT"));
        r->set_fusion(o);
      }
      for (const CrossCase& c : cases) {
        const auto ids = card_ids(r->find(c.question, 5));
        const std::string want = zephol::entity_id(c.memory_name);
        if (!ids.empty() && ids[0] == want) ++at1;
        if (g_show_misses && (ids.empty() || ids[0] != want)) {
          std::printf("miss@1: %s -> %s | got", c.question, want.c_str());
          for (const auto& id : ids) std::printf(" %s", id.c_str());
          std::printf("\n");
        }
        if (std::find(ids.begin(), ids.end(), want) != ids.end()) ++at5;
      }
      std::printf("| %s | %zu | %s | %.3f | %.3f |\n", title, cases.size(), label,
                  static_cast<double>(at1) / cases.size(), static_cast<double>(at5) / cases.size());
    }
  }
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
    if (std::string(argv[i]) == "--cross-only") {
      const fs::path dir = fs::temp_directory_path() / ("zephol-recall-bench-" + std::to_string(::getpid()));
      fs::create_directories(dir);
      print_cross_lingual(dir);
      std::error_code ec;
      fs::remove_all(dir, ec);
      return 0;
    }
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
  print_dense_grid(corpora, engines);
  print_cross_lingual(dir);
  engines.clear();
  if (speed) print_speed(dir);
  std::error_code ec;
  if (std::getenv("RECALL_BENCH_KEEP")) std::printf("kept %s\n", dir.c_str());
  else fs::remove_all(dir, ec);
  return 0;
}
