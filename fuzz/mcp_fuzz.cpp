// libFuzzer target: arbitrary bytes as an MCP client's messages on the server's standard
// input, through the session loop and the parameter readers of the tools.
#include <cstdio>
#include <cstdlib>

#include "mcp_check.h"

namespace {
void fail(const char* what) {
  std::fprintf(stderr, "mcp fuzz invariant broken: %s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zephol::fuzzing::check_mcp_input(std::string_view(reinterpret_cast<const char*>(data), size),
                                   fail);
  return 0;
}
