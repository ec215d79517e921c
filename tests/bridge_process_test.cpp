// The real engine binary in bridge mode, over its standard streams.
#include <gtest/gtest.h>

#include "support/testutil.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

// Runs the built engine once as a child process, with the whole input given up front and a
// temporary home, so that a test can compare its exit code and both output streams.
ProcessResult run_engine(const std::vector<std::string>& args, const std::string& input,
                         const testing::TempDir& home) {
  std::vector<std::string> argv = {testing::built_binary("engine/zephol-sidecar").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions opts;
  opts.stdin_data = input;
  opts.env = {{"HOME", home.path().string()}, {"ZEPHOL_DIR", (home.path() / "data").string()},
              {"GIT_REPOS_PATH", std::nullopt}, {"ZEPHOL_TRASH_PATH", std::nullopt}};
  opts.timeout = std::chrono::seconds(30);
  return run_process(argv, opts);
}

TEST(BridgeProcess, StartsAnswersAndExitsZeroWhenInputEnds) {
  testing::TempDir home;
  // The request has neither a jsonrpc member nor params and must still be answered.
  auto r = run_engine({"bridge"}, "{\"id\":1,\"method\":\"no.such\"}\n", home);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("[sidecar] ZEPHOL sidecar started (bridge mode)"), std::string::npos);
  // An exact match: standard output carries the reply line and nothing else, since diagnostics go
  // to standard error.
  EXPECT_EQ(r.out,
            "{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"code\":-32000,\"message\":\"Method not "
            "found: no.such\"}}\n");
}

}  // namespace
}  // namespace zephol
