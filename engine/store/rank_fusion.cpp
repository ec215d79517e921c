/*
 * Merges ranked id lists by position, keeping running sums in a map and first appearances in a
 * vector.
 */
#include "store/rank_fusion.h"

#include <algorithm>
#include <unordered_map>

namespace zephol {

std::vector<std::string> fuse_ranks(const std::vector<RankedList>& lists, int rrf_k) {
  std::vector<std::string> order;
  std::unordered_map<std::string, double> fused;
  for (const RankedList& list : lists) {
    for (size_t r = 0; r < list.ids->size(); ++r) {
      const std::string& id = (*list.ids)[r];
      auto [it, inserted] = fused.try_emplace(id, 0.0);
      if (inserted) order.push_back(id);
      // With rrf_k 60 and weight 1, first place adds 1/61 and second 1/62.
      it->second += list.weight / (rrf_k + static_cast<double>(r + 1));
    }
  }
  // Stability keeps equal sums in order of first appearance.
  std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
    return fused[a] > fused[b];
  });
  return order;
}

}  // namespace zephol
