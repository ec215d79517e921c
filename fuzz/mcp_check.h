// One fuzz input as an MCP client's messages on the server's standard input, through the
// real session loop (framing, batches, cancellation, the call worker) and tools that
// read their arguments with the engine's parameter readers, with the checks that must
// hold for every input: the server ends, and every line it writes is a JSON-RPC 2.0
// object, either a notification or an answer with a result or an error. Shared by the
// libFuzzer target and the corpus replay test of the normal build.
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bridge/params.h"
#include "mcp/protocol.h"
#include "util/error.h"
#include "rpc_lines.h"
#include "util/json.h"

namespace zephol::fuzzing {


inline const mcp::ServerConfig& mcp_fuzz_config() {
  static const mcp::ServerConfig config = [] {
    mcp::ServerConfig c;
    c.name = "zephol-fuzz";
    c.version = "0";
    c.instructions = "fuzzing";
    c.list_tools = [] {
      return ojson::array({ojson{{"name", "find"}, {"title", "Find"},
                                 {"inputSchema", {{"type", "object"}}},
                                 {"outputSchema", {{"type", "object"}}}},
                           ojson{{"name", "fail"}}});
    };
    c.call_tool = [](mcp::ToolCall& call) -> mcp::ToolResult {
      const ojson& a = call.arguments;
      if (call.name == "fail") throw Error("refused: " + json_text(param_value_or_null(a, "why")));
      if (call.name != "find") throw std::invalid_argument("Unknown tool: " + call.name);
      call.progress(0.5, 1.0, "half way");
      mcp::ToolResult r("found " + param_string(a, "query"));
      r.structured = ojson{{"query", param_string(a, "query")},
                           {"limit", param_int_or(a, "limit", 5)},
                           {"space", param_string_or(a, "space_id", "")},
                           {"all", param_bool_or(a, "all", false)}};
      return r;
    };
    c.list_resources = [](const std::string&) {
      return ojson::array({ojson{{"uri", "zephol://space/a"}, {"name", "a"}}});
    };
    c.list_resource_templates = [] {
      return ojson::array({ojson{{"uriTemplate", "zephol://space/{id}"}, {"name", "space"}}});
    };
    c.read_resource = [](const std::string& uri, const std::string&) -> ojson {
      if (uri != "zephol://space/a") throw mcp::ResourceNotFound("Resource not found: " + uri);
      return ojson::array({ojson{{"uri", uri}, {"text", "a"}}});
    };
    c.complete = [](const ojson& params, const std::string&) {
      return ojson{{"completion",
                    {{"values", ojson::array({json_text(params.value("argument", ojson()))})}}}};
    };
    c.list_prompts = [] { return ojson::array({ojson{{"name", "recall"}}}); };
    c.get_prompt = [](const std::string& name, const ojson& arguments) -> ojson {
      if (name != "recall") throw std::invalid_argument("Unknown prompt: " + name);
      return ojson{{"messages", ojson::array({ojson{{"role", "user"},
                                                    {"content", param_string(arguments, "topic")}}})}};
    };
    return c;
  }();
  return config;
}

inline void check_mcp_input(std::string_view input, Fail fail) {
  std::istringstream in{std::string(input)};
  std::ostringstream out;
  if (mcp::serve(mcp_fuzz_config(), in, out) != 0) fail("serve did not end with 0");
  for_each_line(out.str(), "line without its line feed", fail, [&](std::string_view line) {
    ojson m = ojson::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!m.is_object()) fail("line is not a JSON object");
    if (m.value("jsonrpc", ojson()) != "2.0") fail("line without jsonrpc 2.0");
    if (m.contains("method")) {
      if (m.contains("id")) fail("the server sent a request");
      return;
    }
    check_answer_shape(m, fail);
  });
}

}  // namespace zephol::fuzzing
