// Many requests pushed through one real pipe into the engine while it answers: every
// request is answered exactly once, on a line of its own that parses whole. Pins the race
// of a reading thread that flushed the output stream (std::cin tied to std::cout) outside
// the output lock while workers wrote answers: lines came out twice or torn.
#include <gtest/gtest.h>

#include <map>

#include "support/testutil.h"
#include "util/json.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

struct Answers {
  std::map<std::string, int> by_id;  // compact JSON of the id -> times answered
  int null_ids = 0;                  // answers to lines that carried no usable id
  std::vector<std::string> broken;   // lines that are not one whole JSON-RPC message
};

// Runs the engine with `args`, writing `input` into its standard input while its answers
// are read, and sorts the answer lines.
Answers run_through_pipe(const std::vector<std::string>& args, const std::string& input,
                         const testing::TempDir& home) {
  std::vector<std::string> argv = {testing::built_binary("engine/zephol-sidecar").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions opts;
  opts.stdin_data = input;
  opts.timeout = std::chrono::minutes(3);
  opts.env = {{"HOME", home.path().string()},
              {"ZEPHOL_DIR", (home.path() / "data").string()},
              {"GIT_REPOS_PATH", std::nullopt},
              {"ZEPHOL_MODEL_DIR", (home.path() / "models").string()},
              {"ZEPHOL_MODEL_HUB_URL", "http://127.0.0.1:9"}};
  ProcessResult r = run_process(argv, opts);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  Answers a;
  EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << "last line cut";
  for (const std::string& line : split(r.out, '\n')) {
    if (line.empty()) continue;
    ojson m = ojson::parse(line, nullptr, /*allow_exceptions=*/false);
    if (m.is_discarded() || !m.is_object() || m.value("jsonrpc", "") != "2.0" ||
        !m.contains("id") || (m.contains("result") == m.contains("error"))) {
      a.broken.push_back(line);
      continue;
    }
    if (m["id"].is_null()) {
      ++a.null_ids;
    } else {
      ++a.by_id[dump_compact(m["id"])];
    }
  }
  return a;
}

void expect_each_answered_once(const Answers& a, const std::vector<std::string>& ids,
                               int expected_null_ids) {
  EXPECT_TRUE(a.broken.empty()) << a.broken.size() << " broken lines, first: " << a.broken[0];
  EXPECT_EQ(a.null_ids, expected_null_ids);
  EXPECT_EQ(a.by_id.size(), ids.size());
  int wrong = 0;
  for (const auto& id : ids) {
    auto it = a.by_id.find(id);
    int times = it == a.by_id.end() ? 0 : it->second;
    if (times != 1 && ++wrong <= 5) ADD_FAILURE() << "id " << id << " answered " << times << " times";
  }
  EXPECT_EQ(wrong, 0);
}

TEST(PipeAnswers, BridgeAnswersEveryRequestOnceWithWholeLines) {
  testing::TempDir home;
  constexpr int kRequests = 3000;
  std::string input;
  std::vector<std::string> ids;
  int junk = 0;
  for (int i = 0; i < kRequests; ++i) {
    switch (i % 5) {
      case 0:  // unparseable: answered with id null from the reading thread
        input += "{\"id\":" + std::to_string(i) + ",\"method\":\n";
        ++junk;
        continue;
      case 1:
        input += "{\"jsonrpc\":\"2.0\",\"id\":\"s" + std::to_string(i) + "\",\"method\":\"space.head\","
                 "\"params\":{\"space_id\":\"pipe/test\"}}\n";
        ids.push_back("\"s" + std::to_string(i) + "\"");
        break;
      case 2:
        input += "{\"id\":" + std::to_string(i) + ",\"method\":\"no.such\"}\n";
        ids.push_back(std::to_string(i));
        break;
      case 3:
        input += "{\"id\":" + std::to_string(i) + ",\"method\":\"config.get_active_space\"}\n";
        ids.push_back(std::to_string(i));
        break;
      default:
        input += "{\"id\":{\"n\":" + std::to_string(i) + "},\"method\":\"space.list\"}\n";
        ids.push_back("{\"n\":" + std::to_string(i) + "}");
    }
  }
  Answers a = run_through_pipe({}, input, home);
  expect_each_answered_once(a, ids, junk);
}

TEST(PipeAnswers, McpServerAnswersEveryMessageOnceWithWholeLines) {
  testing::TempDir home;
  constexpr int kMessages = 1500;
  std::string input =
      "{\"jsonrpc\":\"2.0\",\"id\":\"init\",\"method\":\"initialize\",\"params\":{\"protocolVersion\":"
      "\"2025-06-18\",\"capabilities\":{},\"clientInfo\":{\"name\":\"pipe\",\"version\":\"1\"}}}\n"
      "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n";
  std::vector<std::string> ids = {"\"init\""};
  int junk = 0;
  for (int i = 0; i < kMessages; ++i) {
    const std::string id = std::to_string(i);
    switch (i % 4) {
      case 0:  // answered on the reading thread
        input += "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"method\":\"ping\"}\n";
        break;
      case 1:  // answered by the worker, while the reader goes on reading
        input += "{\"jsonrpc\":\"2.0\",\"id\":" + id +
                 ",\"method\":\"tools/call\",\"params\":{\"name\":\"spaces\",\"arguments\":{}}}\n";
        break;
      case 2:
        input += "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"method\":\"tools/list\"}\n";
        break;
      default:
        input += "not json " + id + "\n";
        ++junk;
        continue;
    }
    ids.push_back(id);
  }
  Answers a = run_through_pipe({"serve"}, input, home);
  expect_each_answered_once(a, ids, junk);
}

}  // namespace
}  // namespace zephol
