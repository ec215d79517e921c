// Weighted reciprocal rank fusion: ranked lists of ids from scorers of different scales
// combine by rank alone, so a strong hit of any one list surfaces.
#pragma once

#include <string>
#include <vector>

namespace zephol {

struct RankedList {
  const std::vector<std::string>* ids;  // best first
  double weight;
};

// Every id of the lists, by the sum over the lists of weight / (rrf_k + rank), ranks from
// 1; ties in order of first appearance (lists in order).
std::vector<std::string> fuse_ranks(const std::vector<RankedList>& lists, int rrf_k);

}  // namespace zephol
