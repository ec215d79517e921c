/*
 * Drives serve() end to end: each test feeds newline-separated JSON-RPC messages through a string
 * stream and checks the JSON lines that come back. A fixture supplies a small configuration whose
 * callbacks the tests replace or extend before running a session, so what is tested is the
 * protocol layer and not real tools. Answers made at once and answers of queued calls can
 * interleave, so tests that mix the two freely match answers by id, while the others rely on
 * positions their input fixes. The cases cover version negotiation, typed results, resources and
 * prompts, progress, malformed input and cancellation.
 */
#include "mcp/protocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "util/text.h"

namespace zephol::mcp {
namespace {

// Each test gets a fresh fixture, so callbacks replaced in one test and calls recorded in it never
// reach another.
class McpProtocol : public ::testing::Test {
 protected:
  McpProtocol() {
    config.name = "zephol-engine";
    config.version = "test";
    config.list_tools = [] { return ojson::array({ojson{{"name", "echo"}}}); };
    // The string this returns converts to a ToolResult through its implicit constructor, leaving
    // the structured content null and the error flag off.
    config.call_tool = [this](ToolCall& call) -> std::string {
      // Slow returns before the recording step below, so it never appears in calls; its sleep
      // keeps the worker busy while later input is read.
      if (call.name == "slow") {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return "slow done";
      }
      // Thrown before progress and recording, so a failing call leaves neither a notification nor
      // an entry in calls.
      if (call.name == "boom") throw std::runtime_error("it broke");
      // Called for every echo, token or not: without a progress token from the client it does
      // nothing.
      call.progress(0.5, 1.0, "◈ working");
      calls.push_back(call.name);
      return "echo " + call.arguments.value("q", std::string("-"));
    };
  }

  // Runs one whole session over the given input. serve() returns only after the input has ended
  // and every accepted call is answered, so the output is complete when it is split. A line that
  // is not valid JSON makes the parse throw and fails the test.
  std::vector<ojson> run(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    EXPECT_EQ(serve(config, in, out), 0);
    std::vector<ojson> lines;
    for (const auto& l : split(out.str(), '\n'))
      if (!l.empty()) lines.push_back(ojson::parse(l));
    return lines;
  }

  ServerConfig config;
  // Names of the echo calls that finished, appended while serve() runs and read by a test only
  // after run() has returned.
  std::vector<std::string> calls;
};

TEST_F(McpProtocol, InitializeNegotiatesTheVersion) {
  struct Case { const char* asked; const char* answered; };
  // The first four versions are supported and come back unchanged; 1999-01-01 is not, so the
  // server offers its latest, 2025-11-25.
  for (Case c : {Case{"2024-11-05", "2024-11-05"}, Case{"2025-03-26", "2025-03-26"},
                 Case{"2025-06-18", "2025-06-18"}, Case{"2025-11-25", "2025-11-25"},
                 Case{"1999-01-01", "2025-11-25"}}) {
    auto out = run(std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")") +
                   c.asked + R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})" "\n");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["result"]["protocolVersion"], c.answered);
    EXPECT_EQ(out[0]["result"]["serverInfo"]["name"], "zephol-engine");
    EXPECT_EQ(out[0]["result"]["capabilities"]["tools"]["listChanged"], false);
    // Without resources and prompts in the configuration, none are announced.
    EXPECT_FALSE(out[0]["result"]["capabilities"].contains("resources"));
    EXPECT_FALSE(out[0]["result"]["capabilities"].contains("prompts"));
  }
}

// A tool with an output schema: its title, schema and structured content reach sessions
// of 2025-06-18 and later; older sessions see the tool as they know it. An error answer is
// flagged and carries no structured content.
TEST_F(McpProtocol, TypedResultsFollowTheNegotiatedVersion) {
  config.title = "Test server";
  config.list_tools = [] {
    return ojson::array({ojson{{"name", "typed"}, {"title", "Typed"}, {"description", "d"},
                               {"inputSchema", ojson{{"type", "object"}}},
                               {"outputSchema", ojson{{"type", "object"}}}}});
  };
  config.call_tool = [](ToolCall& call) {
    ToolResult r(call.name == "bad" ? "[ERROR] no" : "ok");
    // Set for the failing tool as well, so the missing structured content in its answer shows that
    // the protocol layer drops it.
    r.structured = ojson{{"n", 1}};
    r.is_error = call.name == "bad";
    return r;
  };
  for (const char* version : {"2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25"}) {
    SCOPED_TRACE(version);
    // Versions are ISO dates, so plain string order is date order: "2025-03-26" sorts before
    // "2025-06-18" and counts as untyped.
    const bool typed = std::string(version) >= "2025-06-18";
    auto out = run(std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")") +
                   version + R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})" "\n"
                   R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n"
                   R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"typed"}})" "\n"
                   R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"bad"}})" "\n");
    // Positions are fixed here: initialize and tools/list are answered before the calls are even
    // read, and the calls then run one after the other.
    ASSERT_EQ(out.size(), 4u);
    const ojson& tool = out[1]["result"]["tools"][0];
    EXPECT_EQ(tool.contains("title"), typed);
    EXPECT_EQ(tool.contains("outputSchema"), typed);
    EXPECT_EQ(tool["description"], "d");
    EXPECT_EQ(out[0]["result"]["serverInfo"].contains("title"), typed);
    EXPECT_EQ(out[2]["result"]["content"][0]["text"], "ok");
    EXPECT_EQ(out[2]["result"]["isError"], false);
    EXPECT_EQ(out[2]["result"].contains("structuredContent"), typed);
    if (typed) {
      EXPECT_EQ(out[2]["result"]["structuredContent"], (ojson{{"n", 1}}));
    }
    EXPECT_EQ(out[3]["result"]["isError"], true);
    EXPECT_FALSE(out[3]["result"].contains("structuredContent"));
  }
}

// Resources and prompts: announced, listed (titles only for sessions that know them), read
// in order with the calls, and their failures answered with the protocol's codes.
TEST_F(McpProtocol, ResourcesAndPromptsWhenConfigured) {
  config.list_resources = [](const std::string& key) {
    return ojson::array({ojson{{"uri", "x://" + key + "a"}, {"name", "a"}, {"title", "A"}}});
  };
  config.list_resource_templates = [] { return ojson::array({ojson{{"uriTemplate", "x://{id}"}, {"title", "T"}}}); };
  config.read_resource = [](const std::string& uri, const std::string&) -> ojson {
    if (uri != "x://a") throw ResourceNotFound("Resource not found: " + uri);
    return ojson::array({ojson{{"uri", uri}, {"text", "A"}}});
  };
  config.list_prompts = [] { return ojson::array({ojson{{"name", "p"}, {"title", "P"}}}); };
  config.get_prompt = [](const std::string& name, const ojson& args) -> ojson {
    if (name != "p") throw std::invalid_argument("Unknown prompt: " + name);
    return ojson{{"messages", ojson::array()}, {"description", args.value("topic", std::string())}};
  };
  for (const char* version : {"2025-03-26", "2025-11-25"}) {
    SCOPED_TRACE(version);
    const bool typed = std::string(version) >= "2025-06-18";
    auto out = run(std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")") +
                   version + R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})" "\n"
                   R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})" "\n"
                   R"({"jsonrpc":"2.0","id":3,"method":"resources/templates/list"})" "\n"
                   R"({"jsonrpc":"2.0","id":4,"method":"resources/read","params":{"uri":"x://a"}})" "\n"
                   R"({"jsonrpc":"2.0","id":5,"method":"resources/read","params":{"uri":"x://b"}})" "\n"
                   R"({"jsonrpc":"2.0","id":6,"method":"resources/read","params":{}})" "\n"
                   R"({"jsonrpc":"2.0","id":7,"method":"prompts/list"})" "\n"
                   R"({"jsonrpc":"2.0","id":8,"method":"prompts/get","params":{"name":"p","arguments":{"topic":"t"}}})" "\n"
                   R"({"jsonrpc":"2.0","id":9,"method":"prompts/get","params":{"name":"q"}})" "\n");
    // Lists are answered at once while reads and prompts wait for the worker, so answer 7 may
    // overtake 4; matching by id keeps the checks independent of that order.
    std::map<int, ojson> by_id;
    for (auto& m : out) by_id[m["id"].get<int>()] = m;
    ASSERT_EQ(by_id.size(), 9u);
    const ojson& caps = by_id[1]["result"]["capabilities"];
    EXPECT_EQ(caps["resources"]["listChanged"], true);
    EXPECT_TRUE(caps.contains("prompts"));
    EXPECT_EQ(by_id[2]["result"]["resources"][0]["uri"], "x://a");
    EXPECT_EQ(by_id[2]["result"]["resources"][0].contains("title"), typed);
    EXPECT_EQ(by_id[3]["result"]["resourceTemplates"][0].contains("title"), typed);
    EXPECT_EQ(by_id[4]["result"]["contents"][0]["text"], "A");
    // ResourceNotFound becomes -32002 with the URI in its data, whereas a read without any URI (id
    // 6) is a parameter error, -32602.
    EXPECT_EQ(by_id[5]["error"]["code"], -32002);
    EXPECT_EQ(by_id[5]["error"]["data"]["uri"], "x://b");
    EXPECT_EQ(by_id[6]["error"]["code"], -32602);
    EXPECT_EQ(by_id[7]["result"]["prompts"][0].contains("title"), typed);
    EXPECT_EQ(by_id[8]["result"]["description"], "t");
    // The std::invalid_argument thrown for the unknown prompt q is answered as invalid parameters.
    EXPECT_EQ(by_id[9]["error"]["code"], -32602);
  }
}

TEST_F(McpProtocol, ToolsListCallAndProgress) {
  auto out = run(
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
      R"({"jsonrpc":"2.0","id":"a","method":"ping"})" "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n"
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"echo","arguments":{"q":"한"},"_meta":{"progressToken":"tok"}}})" "\n"
      R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"echo"}})" "\n"
      R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"boom"}})" "\n");
  // Keys are the ids as JSON text, so the string id a is found under "\"a\"" with its quotes and
  // the number 2 under "2".
  std::map<std::string, ojson> by_id;
  std::vector<ojson> progress;
  for (auto& m : out) {
    // Notifications carry no id, which is what separates progress messages from answers.
    if (m.contains("id")) by_id[dump_compact(m["id"])] = m;
    else progress.push_back(m);
  }
  EXPECT_EQ(by_id["\"a\""]["result"], ojson::object());
  EXPECT_EQ(by_id["2"]["result"]["tools"][0]["name"], "echo");
  EXPECT_EQ(by_id["3"]["result"]["content"][0]["text"], "echo 한");
  EXPECT_EQ(by_id["3"]["result"]["isError"], false);
  // The call sent no arguments; the tool still receives an object, so its lookup of q falls back
  // to "-".
  EXPECT_EQ(by_id["4"]["result"]["content"][0]["text"], "echo -");
  // A throwing tool yields an ordinary result holding the error text, not a JSON-RPC error.
  EXPECT_EQ(by_id["5"]["result"]["content"][0]["text"], "[ERROR] it broke");
  ASSERT_EQ(progress.size(), 1u);  // only the call with a token reports progress
  EXPECT_EQ(progress[0]["method"], "notifications/progress");
  EXPECT_EQ(progress[0]["params"]["progressToken"], "tok");
  EXPECT_EQ(progress[0]["params"]["message"], "◈ working");
}

TEST_F(McpProtocol, MalformedMessagesGetErrorsAndTheSessionGoesOn) {
  auto out = run(
      "{not json\n"
      "[]\n"
      "42\n"
      R"({"jsonrpc":"2.0","id":7,"method":"resources/list"})" "\n"
      R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{}})" "\n"
      R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":[1]})" "\n"
      "{\"jsonrpc\":\"2.0\",\"id\":10,\"method\":\"ping\",\"params\":{\"x\":\"\xff\"}}\n"
      R"({"jsonrpc":"2.0","id":11,"method":"ping"})" "\n");
  // One answer for each of the eight lines, checked by position because an unparsable message has
  // no id to match by.
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0]["error"]["code"], -32700);
  EXPECT_EQ(out[1]["error"]["code"], -32600);
  EXPECT_EQ(out[2]["error"]["code"], -32600);
  // The fixture sets no list_resources, so resources/list counts as an unknown method.
  EXPECT_EQ(out[3]["error"]["code"], -32601);
  EXPECT_EQ(out[4]["error"]["code"], -32602);
  EXPECT_EQ(out[5]["error"]["code"], -32602);
  // The byte 0xff never occurs in valid UTF-8, so this line is a parse error although its JSON
  // structure is sound.
  EXPECT_EQ(out[6]["error"]["code"], -32700);
  EXPECT_EQ(out[7]["id"], 11);
  EXPECT_EQ(out[7]["result"], ojson::object());
}

TEST_F(McpProtocol, CancelledQueuedCallIsDroppedAndCallsRunInOrder) {
  // The slow call holds the single worker for 300 ms, time for the reader to take in the
  // cancellation while call 2 is still queued. Without that delay call 2 could run first and the
  // test would become a race.
  auto out = run(
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"slow"}})" "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"echo","arguments":{"q":"x"}}})" "\n"
      R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":2}})" "\n"
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"echo","arguments":{"q":"y"}}})" "\n");
  std::vector<ojson> ids;
  for (auto& m : out) ids.push_back(m["id"]);
  // A cancelled request gets no answer at all, not even an error, so id 2 is absent.
  EXPECT_EQ(ids, (std::vector<ojson>{1, 3}));
  // The single entry comes from call 3: slow records nothing, and a second echo here would mean
  // that call 2 had run.
  EXPECT_EQ(calls, std::vector<std::string>{"echo"});
}

}  // namespace
}  // namespace zephol::mcp
