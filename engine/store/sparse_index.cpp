/*
 * Accumulates postings per term, then ranks documents by walking only the lists of the query's
 * terms.
 */
#include "store/sparse_index.h"

#include <algorithm>

namespace zephol {

void SparseIndex::add(uint32_t doc, const std::string& term, double weight) {
  postings_[term].emplace_back(doc, weight);
  // Keeps every stored document number a valid index into the arrays that rank sizes by docs_.
  docs_ = std::max(docs_, doc + 1);
  ++count_;
}

void SparseIndex::add(uint32_t doc, const TermWeights& postings) {
  for (const auto& [term, weight] : postings) add(doc, term, weight);
}

std::vector<uint32_t> SparseIndex::rank(const TermWeights& query, size_t k) const {
  std::vector<double> score(docs_, 0.0);
  std::vector<uint32_t> first_seen(docs_, UINT32_MAX);
  std::vector<uint32_t> reached;
  for (const auto& [term, qweight] : query) {
    auto it = postings_.find(term);
    if (it == postings_.end()) continue;
    for (const auto& [doc, weight] : it->second) {
      // UINT32_MAX marks a document not yet reached, so each enters the candidates once, even with
      // a total of 0.
      if (first_seen[doc] == UINT32_MAX) {
        first_seen[doc] = static_cast<uint32_t>(reached.size());
        reached.push_back(doc);
      }
      // Repeated postings add up: weights 1.0 and 1.0 under query weight 0.5 give 1.0.
      score[doc] += weight * qweight;
    }
  }
  // Score, then first reached: a total order, so a partial sort gives the stable order.
  auto before = [&](uint32_t a, uint32_t b) {
    if (score[a] != score[b]) return score[a] > score[b];
    return first_seen[a] < first_seen[b];
  };
  const size_t keep = std::min(k, reached.size());
  std::partial_sort(reached.begin(), reached.begin() + static_cast<std::ptrdiff_t>(keep),
                    reached.end(), before);
  reached.resize(keep);
  return reached;
}

}  // namespace zephol
