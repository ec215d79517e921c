// libFuzzer target: arbitrary bytes as a pack file from someone else, through the
// untrusted reads of the pack store and the seal check.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pack_check.h"

namespace {
void fail(const char* what) {
  std::fprintf(stderr, "pack fuzz invariant broken: %s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("zephol-pack-fuzz-" + std::to_string(::getpid()) + ".zepholpack");
  zephol::fuzzing::check_pack_input(std::string_view(reinterpret_cast<const char*>(data), size),
                                    file, fail);
  return 0;
}
