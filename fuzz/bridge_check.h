// One fuzz input as the desktop bridge's standard input, through the real line loop and
// a registry of methods that read their parameters with the bridge's readers, with the
// checks that must hold for every input: each line that is not blank gets exactly one
// answer line, and every answer is a JSON-RPC 2.0 object with a result or an error.
// Shared by the libFuzzer target and the corpus replay test of the normal build.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "bridge/params.h"
#include "bridge/registry.h"
#include "util/error.h"
#include "rpc_lines.h"
#include "util/json.h"
#include "util/text.h"

namespace zephol::fuzzing {


// Methods shaped like the real ones: typed reads of every kind, a failing one, and one
// answering with ready text.
inline const Registry& bridge_fuzz_registry() {
  static const Registry registry = [] {
    Registry r;
    r.add("echo", [](const ojson& params) { return params; });
    r.add("space.read", [](const ojson& params) {
      const ojson& p = params_object(params);
      ojson out;
      out["space_id"] = param_string(p, "space_id");
      out["query"] = param_string_or(p, "query", "");
      out["limit"] = param_int_or(p, "limit", 10);
      out["weight"] = param_double_or(p, "weight", 0.5);
      out["deep"] = param_bool_or(p, "deep", false);
      out["note"] = param_optional_string(p, "note").value_or("-");
      expect_object("fields", param_value_or_null(p, "fields"));
      expect_array_of_objects("parents", param_value_or_null(p, "parents"), {"role", "target"});
      if (const ojson* tags = param_value(p, "tags")) {
        expect_array("tags", *tags);
        out["tags"] = tags->size();
      }
      out["kind"] = json_kind(param_value_or_null(p, "anything"));
      return out;
    });
    r.add("fail", [](const ojson& params) -> ojson {
      throw Error("refused: " + json_text(param_value_or_null(params_object(params), "why")));
    });
    r.add("text", TextHandler([](const ojson& params) {
            return std::make_shared<const std::string>(dump_compact(ojson{{"seen", params}}));
          }));
    return r;
  }();
  return registry;
}

inline void check_bridge_input(std::string_view input, Fail fail) {
  std::istringstream in{std::string(input)};
  std::ostringstream out;
  run_bridge(bridge_fuzz_registry(), in, out);

  size_t requests = 0;
  {
    std::istringstream lines{std::string(input)};
    std::string line;
    while (std::getline(lines, line))
      if (!trim(line).empty()) ++requests;
  }
  size_t count = 0;
  for_each_line(out.str(), "answer without its line feed", fail, [&](std::string_view line) {
    ++count;
    ojson answer = ojson::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!answer.is_object()) fail("answer is not a JSON object");
    if (answer.value("jsonrpc", ojson()) != "2.0") fail("answer without jsonrpc 2.0");
    check_answer_shape(answer, fail);
  });
  if (count != requests) fail("not one answer per request line");
}

}  // namespace zephol::fuzzing
