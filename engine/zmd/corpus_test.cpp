// Replays the fuzz seed corpus (fuzz/corpus) through the same checks as the fuzz target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "zmd_check.h"

namespace zephol {
namespace {

TEST(ZmdCorpus, EverySeedPassesTheFuzzChecks) {
  namespace fs = std::filesystem;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(ZMD_CORPUS_DIR)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    SCOPED_TRACE(entry.path().filename().string());
    static std::string failure;
    failure.clear();
    fuzzing::check_zmd_input(bytes.str(), [](const char* what) { failure = what; });
    EXPECT_EQ(failure, "");
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace zephol
