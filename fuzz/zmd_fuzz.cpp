// libFuzzer target: arbitrary bytes through parse_zmd, merge and projection, and through
// the legacy reader (documents of older spaces and of other people's packs).
#include <cstdio>
#include <cstdlib>

#include "legacy/reader.h"
#include "zmd_check.h"

namespace {
void fail(const char* what) {
  std::fprintf(stderr, "zmd fuzz invariant broken: %s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zephol::fuzzing::check_zmd_input(
      std::string_view(reinterpret_cast<const char*>(data), size), fail);
  zephol::legacy::parse_zmd(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
