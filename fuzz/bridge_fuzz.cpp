// libFuzzer target: arbitrary bytes as the bridge's standard input (lines of JSON-RPC
// requests from the desktop), through the line loop, the worker pool and the parameter
// readers.
#include <cstdio>
#include <cstdlib>

#include "bridge_check.h"

namespace {
void fail(const char* what) {
  std::fprintf(stderr, "bridge fuzz invariant broken: %s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zephol::fuzzing::check_bridge_input(
      std::string_view(reinterpret_cast<const char*>(data), size), fail);
  return 0;
}
