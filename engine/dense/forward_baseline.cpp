// The forward layers for any x86-64 CPU of the last decade (see forward_layers.h).
#define ZEPHOL_FORWARD_NAME run_layers_baseline
#include "dense/forward_layers.inc"

#include <cstdlib>
#include <cstring>

namespace zephol::dense::forward {

RunLayers pick_run_layers() {
  const char* forced = std::getenv("ZEPHOL_DENSE_KERNELS");
  if (forced && std::strcmp(forced, "baseline") == 0) return run_layers_baseline;
#if defined(__x86_64__) || defined(_M_X64)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return run_layers_avx2;
#endif
  return run_layers_baseline;
}

}  // namespace zephol::dense::forward
