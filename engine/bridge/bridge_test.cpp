/*
 * Drives run_bridge from end to end over string streams, with small handlers that echo, fail,
 * demand a parameter or take their time. Each test feeds request lines through run(), which
 * returns once the bridge has answered everything and hands back the parsed responses. Workers
 * answer in completion order, so tests with several requests look answers up by id or content
 * unless the order itself is under test.
 */
#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "bridge/params.h"
#include "util/error.h"
#include "util/text.h"

namespace zephol {
namespace {

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    registry.add("echo", [](const ojson& p) { return p; });
    registry.add("korean", [](const ojson&) { return ojson("한국어 이름"); });
    registry.add("fail", [](const ojson&) -> ojson { throw Error("it broke"); });
    registry.add("need", [](const ojson& p) { return ojson(param_string(p, "space_id")); });
    // The delay has to outlast a cheap request by a wide margin, because the overtaking test
    // depends on this handler finishing last.
    registry.add("slow", [](const ojson&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return ojson("slow");
    });
  }

  // Runs the bridge over `input` and returns the response lines parsed.
  std::vector<ojson> run(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    run_bridge(registry, in, out);
    // Kept as exact text so that a test can check key order and escaping, which parsing would
    // hide.
    raw = out.str();
    std::vector<ojson> lines;
    // The text ends in a newline, so splitting can leave an empty last piece, and parsing that
    // would throw.
    for (const auto& l : split(raw, '\n'))
      if (!l.empty()) lines.push_back(ojson::parse(l));
    return lines;
  }

  Registry registry;
  std::string raw;
};

TEST_F(BridgeTest, EchoesIdsOfEveryKind) {
  auto lines = run(
      "{\"id\":1,\"method\":\"echo\"}\n{\"id\":\"abc\",\"method\":\"echo\"}\n"
      "{\"id\":{\"k\":[1]},\"method\":\"echo\"}\n{\"method\":\"echo\"}\n"
      "{\"id\":2.5,\"method\":\"echo\"}\n");
  ASSERT_EQ(lines.size(), 5u);
  std::vector<ojson> ids;
  for (auto& l : lines) ids.push_back(l["id"]);
  // Searches the collected ids because the order of answers is not fixed. The request without an
  // id is expected back with null.
  for (ojson want : {ojson(1), ojson("abc"), ojson{{"k", {1}}}, ojson(nullptr), ojson(2.5)})
    EXPECT_NE(std::find(ids.begin(), ids.end(), want), ids.end()) << want;
}

TEST_F(BridgeTest, ResponseKeysAndUtf8) {
  auto lines = run("  {\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"korean\"}  \n");
  ASSERT_EQ(lines.size(), 1u);
  // Compares bytes: the keys come in this order, the Korean text is not escaped, and the spaces
  // around the request have no effect.
  EXPECT_EQ(raw, "{\"jsonrpc\":\"2.0\",\"id\":7,\"result\":\"한국어 이름\"}\n");
}

TEST_F(BridgeTest, EmptyLinesAreIgnoredAndParseErrorsHaveNullId) {
  // The third line lacks its closing brace. The reading thread answers it while a worker answers
  // request 2, so either response may come first.
  auto lines = run("\n   \n{\"id\":1,\"method\":\"echo\"\n{\"id\":2,\"method\":\"echo\"}\n");
  ASSERT_EQ(lines.size(), 2u);
  auto bad = lines[0].contains("error") ? lines[0] : lines[1];
  EXPECT_TRUE(bad["id"].is_null());
  EXPECT_EQ(bad["error"]["code"], -32700);
  EXPECT_TRUE(bad["error"]["message"].get<std::string>().starts_with("Parse error: "));
}

TEST_F(BridgeTest, InvalidUtf8IsAParseError) {
  // The two bytes are not valid UTF-8, so the whole line fails to parse, before any handler runs.
  auto lines = run("{\"id\":1,\"method\":\"echo\",\"params\":{\"x\":\"\xff\xfe\"}}\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["error"]["code"], -32700);
}

TEST_F(BridgeTest, NonObjectJsonIsAnswered) {
  auto lines = run("[1,2]\n42\n");
  ASSERT_EQ(lines.size(), 2u);
  for (auto& l : lines) {
    EXPECT_TRUE(l["id"].is_null());
    EXPECT_EQ(l["error"]["code"], -32000);
  }
}

TEST_F(BridgeTest, UnknownAbsentMethodAndFailures) {
  auto lines = run(
      "{\"id\":1,\"method\":\"nope.x\"}\n{\"id\":2}\n{\"id\":3,\"method\":\"fail\"}\n"
      "{\"id\":4,\"method\":\"need\"}\n{\"id\":5,\"method\":\"need\",\"params\":[1]}\n");
  std::map<int, std::string> messages;
  for (auto& l : lines) {
    EXPECT_EQ(l["error"]["code"], -32000);
    messages[l["id"].get<int>()] = l["error"]["message"];
  }
  // Request 2 has no method and is looked up under an empty name. Request 4 has no params and gets
  // an empty object, so the missing key is reported, while the array in request 5 is rejected as a
  // whole.
  EXPECT_EQ(messages[1], "Method not found: nope.x");
  EXPECT_EQ(messages[2], "Method not found: ");
  EXPECT_EQ(messages[3], "it broke");
  EXPECT_EQ(messages[4], "'space_id'");
  EXPECT_EQ(messages[5], "params must be an object");
}

TEST_F(BridgeTest, AbsentParamsIsEmptyObjectAndDuplicateIdsBothAnswered) {
  auto lines = run("{\"id\":9,\"method\":\"echo\"}\n{\"id\":9,\"method\":\"echo\"}\n");
  ASSERT_EQ(lines.size(), 2u);
  for (auto& l : lines) EXPECT_EQ(l["result"], ojson::object());
}

TEST_F(BridgeTest, CheapRequestOvertakesSlowOneAndAllAnsweredAtEnd) {
  auto lines = run("{\"id\":1,\"method\":\"slow\"}\n{\"id\":2,\"method\":\"echo\"}\n");
  ASSERT_EQ(lines.size(), 2u);
  // Holds only with at least two workers. The input ends while the slow handler sleeps, so its
  // answer also shows that the bridge waits for running jobs.
  EXPECT_EQ(lines[0]["id"], 2);
  EXPECT_EQ(lines[1]["result"], "slow");
}

}  // namespace
}  // namespace zephol
