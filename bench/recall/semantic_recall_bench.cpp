// Semantic recall benchmark: how well entry search finds the memories that answer a
// question once the standard dense model takes part. Over the English and Korean corpora
// of the recall benchmark (corpus.h) and three question sets whose words are not their
// answers' (cross_lingual.h: Korean questions over the English memories, English
// questions over the Korean ones, questions in either language sharing no word with
// their note),
// it prints recall@5 and MRR (first 10) per set and half for
//   fts5        plain FTS5 bm25 over the index's full-text table
//   lexical     the engine's entry search without the dense model (full text + sparse)
//   dense       the dense model's list alone (cosine over the index's vectors, with the
//               floor entry search applies)
//   hybrid      entry search with the dense list fused in, at the engine's weights
//   hybrid°     the same at the best weights of the tuning half that keep the
//               same-language sets' recall@5 within 0.01 of lexical search's
//   hybrid*     the same at the best weights of the tuning half (mean over the sets)
// after the fusion grid on the tuning half those two are chosen from.
//
// The dense rows need the standard model (found in the local model cache, or fetched
// there by name as the engine fetches it). Without it the program says why and prints
// the lexical rows only.
//
// Usage: semantic_recall_bench [--misses] [--vectors FILE]
//   --misses        lists the checking-half questions hybrid* misses
//   --vectors FILE  keeps the corpora's embeddings in FILE between runs (the engine's
//                   vector cache format); by default they live in the run's temp folder
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "corpus.h"
#include "cross_lingual.h"
#include "measure.h"
#include "retrieval/retriever.h"
#include "retrieval/semantic.h"
#include "retrieval/vector_cache.h"
#include "retrieval/word_encoder.h"
#include "service/engine_service.h"

namespace fs = std::filesystem;
using namespace recall_bench;
using zephol::DenseEncoder;
using zephol::HybridOptions;
using zephol::Retriever;

namespace {

// Remembers each query's vector: the grid asks every question dozens of times and the
// model's answer for a text never changes. Passages go straight to the model.
class QueryMemo final : public DenseEncoder {
 public:
  explicit QueryMemo(std::shared_ptr<const DenseEncoder> inner) : inner_(std::move(inner)) {}
  const std::string& name() const override { return inner_->name(); }
  std::vector<std::vector<float>> encode(const std::vector<std::string>& texts) const override {
    return inner_->encode(texts);
  }
  std::vector<float> encode_one(const std::string& text) const override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto it = memo_.find(text);
      if (it != memo_.end()) return it->second;
    }
    std::vector<float> v = inner_->encode_one(text);
    std::lock_guard<std::mutex> lock(mu_);
    memo_.emplace(text, v);
    return v;
  }

 private:
  std::shared_ptr<const DenseEncoder> inner_;
  mutable std::mutex mu_;
  mutable std::unordered_map<std::string, std::vector<float>> memo_;
};

// One corpus's indexes, built as the engine builds a space's index.
struct Space {
  const Corpus* corpus = nullptr;
  std::shared_ptr<Retriever> lexical, hybrid;  // hybrid is null without the model
};

// A question set and the space whose memories answer it.
struct QuestionSet {
  std::string title;
  size_t space = 0;
  std::vector<Question> questions;
};

struct Config {
  std::string label;
  // The search over one space (the rows that need the model are only listed with it).
  std::function<Search(Space&)> make;
};

const char* half_name(bool tuning) { return tuning ? "tuning" : "checking"; }

void print_rows(const std::vector<QuestionSet>& sets, std::vector<Space>& spaces,
                const std::vector<Config>& configs, bool show_misses) {
  std::printf("\n## recall (k = 5; MRR over the first 10)\n\n");
  std::printf("| question set | half | questions | configuration | recall@5 | MRR |\n");
  std::printf("|---|---|---:|---|---:|---:|\n");
  for (const QuestionSet& set : sets) {
    for (bool tuning : {true, false}) {
      for (const Config& config : configs) {
        const Score s = measure(set.questions, tuning, config.make(spaces[set.space]));
        std::printf("| %s | %s | %d | %s | %.3f | %.3f |\n", set.title.c_str(), half_name(tuning),
                    s.questions, config.label.c_str(), s.recall5, s.mrr);
      }
    }
  }
  if (!show_misses) return;
  std::printf("\n## checking-half misses of %s\n\n", configs.back().label.c_str());
  for (const QuestionSet& set : sets) {
    measure(set.questions, false, configs.back().make(spaces[set.space]),
            [&](const Question& q, const std::string& answer, const std::vector<std::string>& ids) {
              std::printf("- [%s] %s -> %s | got", set.title.c_str(), q.text.c_str(), answer.c_str());
              for (size_t r = 0; r < ids.size() && r < 5; ++r) std::printf(" %s", ids[r].c_str());
              std::printf("\n");
            });
  }
}

struct GridPoint {
  HybridOptions options;
  std::vector<Score> scores;  // per set, tuning half
  double mean_recall = 0, mean_mrr = 0;
};

GridPoint evaluate(const HybridOptions& o, const std::vector<QuestionSet>& sets,
                   std::vector<Space>& spaces, bool tuning) {
  GridPoint p;
  p.options = o;
  for (Space& s : spaces) s.hybrid->set_fusion(o);
  for (const QuestionSet& set : sets) {
    Space& space = spaces[set.space];
    const Score s = measure(set.questions, tuning, [&](const std::string& q) {
      return card_ids(space.hybrid->find(q, 10));
    });
    p.scores.push_back(s);
    p.mean_recall += s.recall5 / static_cast<double>(sets.size());
    p.mean_mrr += s.mrr / static_cast<double>(sets.size());
  }
  for (Space& s : spaces) s.hybrid->set_fusion(zephol::kEntryFusion);
  return p;
}

// The two picks of the grid: the best mean recall@5 over the sets (then the best mean
// MRR, then the first tried), and the same among the points that keep the same-language
// sets (`kept`) within 0.01 of the lexical search's recall@5.
struct Chosen {
  HybridOptions best, keeping;
};

bool better(const GridPoint& p, const GridPoint& than) {
  const double eps = 1e-9;
  return p.mean_recall > than.mean_recall + eps ||
         (p.mean_recall > than.mean_recall - eps && p.mean_mrr > than.mean_mrr + eps);
}

Chosen tune(const std::vector<QuestionSet>& sets, std::vector<Space>& spaces,
            const std::vector<size_t>& kept) {
  std::vector<double> lexical;
  for (const QuestionSet& set : sets) {
    Space& space = spaces[set.space];
    lexical.push_back(measure(set.questions, true, [&](const std::string& q) {
                        return card_ids(space.lexical->find(q, 10));
                      }).recall5);
  }
  std::printf("\n## fusion grid (tuning half; full-text weight 1.0, pool %d)\n\n", zephol::kEntryFusion.pool);
  std::printf("| rrf k | sparse weight | dense weight |");
  for (const QuestionSet& set : sets) std::printf(" %s |", set.title.c_str());
  std::printf(" mean recall@5 | mean MRR |\n|---:|---:|---:|");
  for (size_t i = 0; i < sets.size(); ++i) std::printf("---:|");
  std::printf("---:|---:|\n");
  std::printf("| lexical | | |");
  for (double r : lexical) std::printf(" %.3f |", r);
  std::printf(" | |\n");
  GridPoint best, keeping;
  bool any = false, any_keeping = false;
  for (int rrf_k : {0, 1, 3, 5, 10, 20, 60}) {
    for (double w_sparse : {6.0, 12.0, 24.0, 48.0}) {
      for (double w_dense : {0.0, 1.0, 2.0, 5.0, 10.0, 15.0, 20.0, 30.0, 40.0, 60.0, 100.0, 200.0}) {
        HybridOptions o = zephol::kEntryFusion;
        o.rrf_k = rrf_k;
        o.w_sparse = w_sparse;
        o.w_dense = w_dense;
        GridPoint p = evaluate(o, sets, spaces, true);
        std::printf("| %d | %.1f | %.1f |", rrf_k, w_sparse, w_dense);
        for (const Score& s : p.scores) std::printf(" %.3f |", s.recall5);
        std::printf(" %.3f | %.3f |\n", p.mean_recall, p.mean_mrr);
        if (!any || better(p, best)) best = p;
        any = true;
        bool keeps = true;
        for (size_t i : kept) keeps = keeps && p.scores[i].recall5 >= lexical[i] - 0.01;
        if (keeps && (!any_keeping || better(p, keeping))) keeping = p;
        any_keeping = any_keeping || keeps;
      }
    }
  }
  if (!any_keeping) keeping = best;
  const HybridOptions& e = zephol::kEntryFusion;
  std::printf("\nengine default (hybrid): rrf k %d, full text %.1f, sparse %.1f, dense %.1f\n", e.rrf_k,
              e.w_fts, e.w_sparse, e.w_dense);
  for (const auto& [label, p] : {std::pair{"hybrid*: best mean", &best},
                                 std::pair{"hybrid°: best mean keeping the same-language sets", &keeping}})
    std::printf("%s: rrf k %d, full text %.1f, sparse %.1f, dense %.1f (tuning mean recall@5 %.3f, MRR %.3f)\n",
                label, p->options.rrf_k, p->options.w_fts, p->options.w_sparse, p->options.w_dense,
                p->mean_recall, p->mean_mrr);
  return {best.options, keeping.options};
}

std::shared_ptr<const DenseEncoder> load_model(const fs::path& vectors) {
  try {
    std::shared_ptr<const DenseEncoder> model = zephol::load_dense(
        zephol::DEFAULT_MODEL, [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    return zephol::with_vector_cache(std::make_shared<QueryMemo>(std::move(model)), vectors,
                                     [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  } catch (const std::exception& e) {
    std::printf("\nThe standard dense model could not be loaded, so only the lexical rows follow: %s\n",
                e.what());
    return nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool show_misses = false;
  fs::path vectors;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--misses") {
      show_misses = true;
    } else if (arg == "--vectors" && i + 1 < argc) {
      vectors = argv[++i];
    } else {
      std::fprintf(stderr, "usage: semantic_recall_bench [--misses] [--vectors FILE]\n");
      return 2;
    }
  }
  const Corpus english = english_corpus(24, 21);
  const Corpus korean = korean_corpus(24, 21);
  std::vector<QuestionSet> sets = {
      {"en", 0, english.questions},
      {"ko", 1, korean.questions},
      {"ko → en", 0, korean_over_english(english)},
      {"en → ko", 1, english_over_korean(korean)},
      {"en, no shared word", 0, english_no_shared_word(english)},
      {"ko, no shared word", 1, korean_no_shared_word(korean)},
  };
  // Made once the tables have passed their checks, which end the program on a fault.
  const fs::path dir =
      fs::temp_directory_path() / ("zephol-semantic-recall-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  if (vectors.empty()) vectors = dir / "dense_vectors.sqlite";
  std::printf("# semantic recall benchmark (model %s)\n", zephol::DEFAULT_MODEL);
  std::printf("memories: en %zu, ko %zu\n", english.memories.size(), korean.memories.size());
  for (const QuestionSet& set : sets) {
    const auto tuning = std::count_if(set.questions.begin(), set.questions.end(),
                                      [](const Question& q) { return q.tuning; });
    std::printf("%s: %zu questions (%td tuning, %td checking) over the %s memories\n", set.title.c_str(),
                set.questions.size(), tuning, static_cast<std::ptrdiff_t>(set.questions.size()) - tuning,
                set.space == 0 ? "en" : "ko");
  }
  std::fflush(stdout);

  const auto dense = load_model(vectors);
  std::vector<Space> spaces;
  for (const Corpus* c : {&english, &korean}) {
    Space s;
    s.corpus = c;
    const auto texts = zmd_texts(*c);
    s.lexical = zephol::open_or_build_index((dir / (c->language + "-lexical.db")).string(), texts,
                                            "head", zephol::engine_sparse_encoder());
    if (dense)
      s.hybrid = zephol::open_or_build_index((dir / (c->language + "-hybrid.db")).string(), texts,
                                             "head", zephol::engine_sparse_encoder(), dense);
    spaces.push_back(std::move(s));
  }

  Chosen chosen{zephol::kEntryFusion, zephol::kEntryFusion};
  if (dense) chosen = tune(sets, spaces, {0, 1});

  std::vector<Config> configs = {
      {"fts5", [](Space& s) -> Search {
         return [&s](const std::string& q) {
           std::vector<std::string> ids;
           for (auto& h : s.lexical->pack()->find(q, 10)) ids.push_back(h.id);
           return ids;
         };
       }},
      {"lexical", [](Space& s) -> Search {
         return [&s](const std::string& q) { return card_ids(s.lexical->find(q, 10)); };
       }},
  };
  if (dense) {
    configs.push_back({"dense", [&dense](Space& s) -> Search {
                         return [&s, &dense](const std::string& q) {
                           std::vector<std::string> ids;
                           for (auto& h : s.hybrid->pack()->find_dense(dense->encode_one(q), 10))
                             ids.push_back(h.id);
                           return ids;
                         };
                       }});
    configs.push_back({"hybrid", [](Space& s) -> Search {
                         return [&s](const std::string& q) {
                           s.hybrid->set_fusion(zephol::kEntryFusion);
                           return card_ids(s.hybrid->find(q, 10));
                         };
                       }});
    for (const auto& [label, options] : {std::pair{"hybrid°", &chosen.keeping},
                                         std::pair{"hybrid*", &chosen.best}}) {
      configs.push_back({label, [options](Space& s) -> Search {
                           return [&s, options](const std::string& q) {
                             s.hybrid->set_fusion(*options);
                             auto ids = card_ids(s.hybrid->find(q, 10));
                             s.hybrid->set_fusion(zephol::kEntryFusion);
                             return ids;
                           };
                         }});
    }
  }
  print_rows(sets, spaces, configs, show_misses);

  spaces.clear();
  std::error_code ec;
  if (std::getenv("RECALL_BENCH_KEEP")) std::printf("kept %s\n", dir.c_str());
  else fs::remove_all(dir, ec);
  return 0;
}
