// Replays the seed corpora of the bridge, MCP and pack fuzz targets (fuzz/corpus-<target>)
// through the same checks as the targets, so that every seed, and every finding kept as
// a seed, is checked by the normal build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "bridge_check.h"
#include "mcp_check.h"
#include "pack_check.h"
#include "support/testutil.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;

std::string failure;
void note_failure(const char* what) {
  if (failure.empty()) failure = what;
}

// Runs `check` over every file of fuzz/corpus-<target>; the number of seeds.
int replay(const std::string& target, const std::function<void(std::string_view)>& check) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(FUZZ_DIR) / ("corpus-" + target))) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    SCOPED_TRACE(entry.path().filename().string());
    failure.clear();
    check(bytes.str());
    EXPECT_EQ(failure, "");
    ++files;
  }
  return files;
}

TEST(FuzzCorpus, BridgeSeedsPassTheChecks) {
  EXPECT_GT(replay("bridge", [](std::string_view in) { fuzzing::check_bridge_input(in, note_failure); }), 0);
}

TEST(FuzzCorpus, McpSeedsPassTheChecks) {
  EXPECT_GT(replay("mcp", [](std::string_view in) { fuzzing::check_mcp_input(in, note_failure); }), 0);
}

TEST(FuzzCorpus, PackSeedsPassTheChecks) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "received.zepholpack";
  EXPECT_GT(replay("pack", [&](std::string_view in) { fuzzing::check_pack_input(in, file, note_failure); }), 0);
}

}  // namespace
}  // namespace zephol
