// The real engine binary fed hostile input over its standard streams: lines nested far
// too deep, a damaged settings file and manifest, texts that would cut or bloat a commit.
// Each fault is answered with a message that says what is wrong, nothing the user wrote
// is lost or rewritten, and the engine goes on serving the lines after it.
#include <gtest/gtest.h>

#include <set>

#include "support/testutil.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/process.h"
#include "util/text.h"

namespace zephol {
namespace {

struct Engine {
  testing::TempDir home;
  std::filesystem::path data() const { return home.path() / "data"; }

  // Runs the engine (bridge with no mode, else "serve") over `lines`; its answers, one
  // parsed message per line.
  std::vector<ojson> run(const std::string& mode, const std::vector<std::string>& lines) const {
    std::vector<std::string> argv = {testing::built_binary("engine/zephol-sidecar").string()};
    if (!mode.empty()) argv.push_back(mode);
    ProcessOptions opts;
    for (const std::string& line : lines) opts.stdin_data += line + "\n";
    opts.env = {{"HOME", home.path().string()},
                {"ZEPHOL_DIR", data().string()},
                {"GIT_REPOS_PATH", std::nullopt},
                {"ZEPHOL_TRASH_PATH", std::nullopt},
                {"ZEPHOL_MODEL_DIR", (home.path() / "models").string()},
                {"ZEPHOL_MODEL_HUB_URL", "http://127.0.0.1:9"}};
    opts.timeout = std::chrono::seconds(60);
    ProcessResult r = run_process(argv, opts);
    EXPECT_EQ(r.exit_code, 0) << "the engine died: " << r.err.substr(0, 2000);
    std::vector<ojson> answers;
    for (const std::string& line : split(r.out, '\n'))
      if (!line.empty()) answers.push_back(ojson::parse(line));
    return answers;
  }
};

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string request(int id, const std::string& method, const ojson& params = ojson::object()) {
  return dump_compact(ojson{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

// A request nested 50,000 deep (about 100 KB) in its id, its params and as a bare array:
// a parse error with id null, and the next line is still answered, in both modes.
TEST(HostileInput, DeepNestingIsAParseErrorAndTheNextLineIsServed) {
  const std::string deep = nested(50000);
  const std::vector<std::string> deep_lines = {
      "{\"jsonrpc\":\"2.0\",\"id\":" + deep + ",\"method\":\"space.list\"}",
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"space.list\",\"params\":{\"x\":" + deep + "}}",
      deep,
  };
  struct Mode {
    std::string arg;
    std::string next_method;
  };
  for (const Mode& mode : {Mode{"", "space.list"}, Mode{"serve", "ping"}}) {
    SCOPED_TRACE(mode.arg.empty() ? "bridge" : "mcp");
    Engine engine;
    std::vector<std::string> lines;
    for (const std::string& line : deep_lines) {
      lines.push_back(line);
      lines.push_back(request(static_cast<int>(lines.size()), mode.next_method));
    }
    std::vector<ojson> answers = engine.run(mode.arg, lines);
    ASSERT_EQ(answers.size(), lines.size());
    // Requests are answered by workers, in any order: each by its id.
    size_t refused = 0;
    std::set<int> served;
    for (const ojson& answer : answers) {
      if (answer["id"].is_null()) {
        ++refused;
        EXPECT_EQ(answer["error"]["code"], -32700);
        std::string message = answer["error"]["message"].get<std::string>();
        EXPECT_EQ(message.rfind("Parse error: ", 0), 0u) << message;
        EXPECT_NE(message.find("nesting deeper than 512 levels"), std::string::npos) << message;
      } else {
        EXPECT_TRUE(answer.contains("result")) << dump_compact(answer);
        served.insert(answer["id"].get<int>());
      }
    }
    EXPECT_EQ(refused, deep_lines.size());
    EXPECT_EQ(served, (std::set<int>{1, 3, 5}));
  }
}

// Nesting up to the limit is still an ordinary request.
TEST(HostileInput, NestingAtTheLimitIsServed) {
  Engine engine;
  // The request object and its params are two of the levels.
  std::string params = "{\"x\":" + nested(kMaxJsonDepth - 2) + "}";
  std::vector<ojson> answers = engine.run(
      "", {"{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"space.list\",\"params\":" + params + "}"});
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["id"], 7);
  EXPECT_TRUE(answers[0]["result"].is_array());
}

ojson tool_call(int id, const std::string& tool, const ojson& arguments) {
  return ojson{{"jsonrpc", "2.0"},
               {"id", id},
               {"method", "tools/call"},
               {"params", {{"name", tool}, {"arguments", arguments}}}};
}

const ojson* answer_to(const std::vector<ojson>& answers, int id) {
  for (const ojson& a : answers)
    if (a.contains("id") && a["id"] == id) return &a;
  return nullptr;
}

// A damaged config.json, and a damaged manifest in one space: the bridge names the file
// and what is wrong; the tools of the MCP server that name a space go on working from
// the space itself; neither file is rewritten.
TEST(HostileInput, DamagedSettingsAndManifestAreNamedAndLeftAlone) {
  Engine engine;
  // One run per step: the bridge answers requests in parallel.
  for (const char* id : {"demo", "other"})
    ASSERT_TRUE(engine.run("", {request(1, "space.create", {{"space_id", id}})})[0].contains("result"));
  const std::filesystem::path config = engine.data() / "config.json";
  const std::filesystem::path manifest = engine.data() / "repos/other/.zcp/manifest.json";
  write_file_atomic(config, "{\"user_id\": \"ann\",\n", 0600);
  write_file_atomic(manifest, "{\"space_id\": ", 0644);
  const std::string named = "config.json: " + config.string() + " is not valid JSON (parse error at line 2";

  std::vector<ojson> bridge = engine.run("", {request(1, "config.load"), request(2, "space.list"),
                                              request(3, "config.set_active_space", {{"space_id", "demo"}})});
  for (int id : {1, 2, 3}) {
    const ojson* a = answer_to(bridge, id);
    ASSERT_TRUE(a) << id;
    std::string message = (*a)["error"].value("message", "");
    EXPECT_EQ(message.rfind(named, 0), 0u) << message;
  }

  ojson init = {{"jsonrpc", "2.0"},
                {"id", 0},
                {"method", "initialize"},
                {"params",
                 {{"protocolVersion", "2025-06-18"},
                  {"capabilities", ojson::object()},
                  {"clientInfo", {{"name", "hostile-input-test"}, {"version", "1"}}}}}};
  std::vector<std::string> lines = {
      dump_compact(init), R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
      dump_compact(tool_call(1, "commit", {{"space_id", "demo"}, {"entity", "Bo Park"},
                                           {"type", "person"}, {"standalone", true}})),
      dump_compact(tool_call(2, "find", {{"space_id", "demo"}, {"query", "Bo Park"}})),
      dump_compact(tool_call(3, "find", {{"space_id", "other"}, {"query", "anything"}}))};
  std::vector<ojson> mcp = engine.run("serve", lines);
  for (int id : {1, 2, 3}) {
    const ojson* a = answer_to(mcp, id);
    ASSERT_TRUE(a) << id;
    ASSERT_TRUE(a->contains("result")) << dump_compact(*a);
    EXPECT_FALSE((*a)["result"].value("isError", false)) << dump_compact(*a);
  }
  EXPECT_NE(testing::git(engine.data() / "repos/demo", {"log", "-1", "--format=%s%n%b"}).find("Bo Park"),
            std::string::npos);

  EXPECT_EQ(*read_file(config), "{\"user_id\": \"ann\",\n");
  EXPECT_EQ(*read_file(manifest), "{\"space_id\": ");
}

// A NUL in a one-line text would cut the commit message (body and ZCP headers lost), and
// a 10 MB field would bloat every reader of the space: both are refused, with the same
// messages, by the bridge's writes and by the MCP tools, and nothing is committed.
TEST(HostileInput, EveryWritePathRefusesNulAndOversizeBodies) {
  Engine engine;
  ASSERT_TRUE(engine.run("", {request(1, "space.create", {{"space_id", "demo"}})})[0].contains("result"));
  const std::filesystem::path repo = engine.data() / "repos/demo";
  const std::string commits = testing::git(repo, {"rev-list", "--count", "HEAD"});
  const std::string nul("\0", 1), ten_mb(10 << 20, 'x');

  struct Case {
    std::string what;
    std::string method;  // a bridge method, or "tools/call <tool>"
    ojson params;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"subject NUL", "space.commit",
       {{"space_id", "demo"}, {"subject", "cut" + nul + "here"}, {"body", "[[A]]"}},
       "subject must not contain control characters"},
      {"header NUL", "space.commit",
       {{"space_id", "demo"}, {"subject", "s"}, {"headers", {{"ZCP-Type", "a" + nul}}}, {"body", "[[A]]"}},
       "header ZCP-Type must not contain control characters"},
      {"structured field", "space.commit_structured",
       {{"space_id", "demo"}, {"entity", "Big"}, {"fields", {{"note", ten_mb}}}},
       "body must be 64KB or less"},
      {"structured name", "space.commit_structured",
       {{"space_id", "demo"}, {"entity", "A" + nul + "B"}},
       "entity must not contain control characters"},
      {"mcp field", "tools/call commit",
       {{"space_id", "demo"}, {"entity", "Big"}, {"standalone", true}, {"fields", {{"note", ten_mb}}}},
       "[ERROR] body must be 64KB or less"},
      {"mcp body NUL", "tools/call commit",
       {{"space_id", "demo"}, {"entity", "Big"}, {"standalone", true}, {"body", "a" + nul + "b"}},
       "[ERROR] body must not contain NUL characters"},
      {"mcp name", "tools/call commit",
       {{"space_id", "demo"}, {"entity", "A\x1b[2J"}, {"standalone", true}},
       "[ERROR] entity must not contain control characters"},
      {"mcp rename", "tools/call rename",
       {{"space_id", "demo"}, {"entity", "Ann"}, {"to", "An" + nul + "n"}},
       "[ERROR] to must not contain control characters"},
  };
  std::vector<std::string> bridge_lines, mcp_lines = {
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})",
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})"};
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    int id = static_cast<int>(i) + 1;
    if (c.method.rfind("tools/call ", 0) == 0)
      mcp_lines.push_back(dump_compact(tool_call(id, c.method.substr(11), c.params)));
    else
      bridge_lines.push_back(request(id, c.method, c.params));
  }
  std::vector<ojson> bridge = engine.run("", bridge_lines);
  std::vector<ojson> mcp = engine.run("serve", mcp_lines);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    int id = static_cast<int>(i) + 1;
    bool tool = c.method.rfind("tools/call ", 0) == 0;
    const ojson* a = answer_to(tool ? mcp : bridge, id);
    ASSERT_TRUE(a) << c.what;
    if (tool) {
      EXPECT_TRUE((*a)["result"].value("isError", false)) << c.what;
      EXPECT_EQ((*a)["result"]["content"][0]["text"], c.message) << c.what;
    } else {
      EXPECT_EQ((*a)["error"]["message"], c.message) << c.what;
    }
  }
  EXPECT_EQ(testing::git(repo, {"rev-list", "--count", "HEAD"}), commits);
}

}  // namespace
}  // namespace zephol
