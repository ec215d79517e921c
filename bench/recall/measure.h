// What the recall benchmarks share: a corpus as the ZMD text a space's head holds, and
// recall@5 with MRR (over the first 10) of one search over one half of a question set.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "corpus.h"
#include "retrieval/cards.h"

namespace recall_bench {

// The memories as one ZMD document text, as a space's head holds them.
std::vector<std::string> zmd_texts(const Corpus& corpus);

struct Score {
  double recall5 = 0, mrr = 0;
  int questions = 0;
};

// Entity ids, best first, for one question.
using Search = std::function<std::vector<std::string>(const std::string&)>;
// Called for a question with no answer in the first five: the question, its first
// answer's id and the ids found.
using MissFn = std::function<void(const Question&, const std::string&, const std::vector<std::string>&)>;

// Recall@5 (the share of a question's answers in the first five, averaged) and MRR over
// the first 10, over the questions of one half.
Score measure(const std::vector<Question>& questions, bool tuning, const Search& search,
              const MissFn& on_miss = {});
inline Score measure(const Corpus& corpus, bool tuning, const Search& search,
                     const MissFn& on_miss = {}) {
  return measure(corpus.questions, tuning, search, on_miss);
}

std::vector<std::string> card_ids(const zephol::RetrievalResult& r);

}  // namespace recall_bench
