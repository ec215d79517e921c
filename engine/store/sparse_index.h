// Sparse postings held in memory: term → (document number, weight), scored by the sum of
// posting weight × query weight. Serves a pack's sparse search without one SQLite read
// per posting, and the in-memory retriever that has no pack.
//
// Built once, then only read: concurrent rank() calls are safe.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "store/encoders.h"

namespace zephol {

class SparseIndex {
 public:
  // Adds the postings of document `doc` (documents numbered from 0). Postings of one term
  // are kept in the order they are added.
  void add(uint32_t doc, const TermWeights& postings);
  void add(uint32_t doc, const std::string& term, double weight);
  bool empty() const { return postings_.empty(); }
  size_t posting_count() const { return count_; }

  // Up to k documents by score, best first; ties keep the order in which the documents
  // were first reached (query terms in order, each term's postings in order).
  std::vector<uint32_t> rank(const TermWeights& query, size_t k) const;

 private:
  std::unordered_map<std::string, std::vector<std::pair<uint32_t, double>>> postings_;
  uint32_t docs_ = 0;  // one past the largest document number
  size_t count_ = 0;
};

}  // namespace zephol
