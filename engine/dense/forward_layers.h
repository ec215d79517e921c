// The transformer layers of the forward pass over raw weight pointers, built twice: for
// any x86-64 CPU of the last decade (SSE4.2) and for CPUs with AVX2 and FMA, where the
// matrix products run about 2.5 times as fast. transformer.cpp picks one at start-up by
// asking the CPU. Both compute the same operations in the same order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zephol::dense::forward {

// y = x W^T + b, W^T given in `parts` column blocks of out / parts columns each (the
// query, key and value projections are three), each [in, out / parts] column-major:
// exactly a checkpoint's [out, in] row-major tensor, so weights can stay in the mapping.
struct LinearView {
  const float* wt[3];
  const float* b;  // [out]
  int64_t in, out;
  int parts = 1;
};
struct NormView {
  const float* gamma;
  const float* beta;
};
struct LayerView {
  LinearView qkv, attn_out, ffn_in, ffn_out;
  NormView attn_norm, ffn_norm;
};
struct ModelView {
  int64_t hidden, heads;
  float eps;
  const LayerView* layers;
  size_t num_layers;
};

// Runs every layer over x ([n, hidden] row-major, embedded and normalised), in place.
// Text s occupies rows start[s] .. start[s + 1]; attention stays within a text.
using RunLayers = void (*)(const ModelView& model, float* x, int64_t n, const int64_t* start,
                           size_t texts);

void run_layers_baseline(const ModelView& model, float* x, int64_t n, const int64_t* start, size_t texts);
void run_layers_avx2(const ModelView& model, float* x, int64_t n, const int64_t* start, size_t texts);

// The variant this CPU runs (ZEPHOL_DENSE_KERNELS=baseline forces the portable one).
RunLayers pick_run_layers();

}  // namespace zephol::dense::forward
