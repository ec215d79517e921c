// The two builds of the forward layers agree: whichever one a CPU picks, texts get the
// same vectors (up to the rounding of fused multiply-adds).
#include "dense/forward_layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zephol::dense::forward {
namespace {

TEST(ForwardLayers, BaselineAndAvx2BuildsAgree) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
    GTEST_SKIP() << "this CPU has no AVX2 with FMA: only the baseline build runs here";
#endif
  const int64_t H = 48, I = 96, heads = 4;
  // Weights from a fixed sequence (no library generator, so every build sees the same).
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<float>(static_cast<int64_t>(state >> 40) - (1 << 23)) / static_cast<float>(1 << 23) * 0.2f;
  };
  std::vector<std::vector<float>> store;
  auto fill = [&](int64_t n, float base = 0) {
    store.emplace_back(n);
    for (float& v : store.back()) v = base + next();
    return store.back().data();
  };
  std::vector<LayerView> layers;
  store.reserve(64);
  for (int l = 0; l < 2; ++l) {
    LayerView v;
    // Query, key and value as three parts, as a checkpoint stores them.
    v.qkv = {{fill(H * H), fill(H * H), fill(H * H)}, fill(3 * H), H, 3 * H, 3};
    v.attn_out = {{fill(H * H)}, fill(H), H, H};
    v.ffn_in = {{fill(H * I)}, fill(I), H, I};
    v.ffn_out = {{fill(I * H)}, fill(H), I, H};
    v.attn_norm = {fill(H, 1.0f), fill(H)};
    v.ffn_norm = {fill(H, 1.0f), fill(H)};
    layers.push_back(v);
  }
  const ModelView model{H, heads, 1e-12f, layers.data(), layers.size()};
  // Three texts of 1, 7 and 20 tokens packed back to back.
  const std::vector<int64_t> start = {0, 1, 8, 28};
  std::vector<float> x(static_cast<size_t>(start.back() * H));
  for (float& v : x) v = next() * 5;
  std::vector<float> a = x, b = x;
  run_layers_baseline(model, a.data(), start.back(), start.data(), 3);
  run_layers_avx2(model, b.data(), start.back(), start.data(), 3);
  double worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, static_cast<double>(std::abs(a[i] - b[i])));
  EXPECT_LT(worst, 1e-4);
  EXPECT_NE(a, x) << "the layers changed nothing";
}

}  // namespace
}  // namespace zephol::dense::forward
