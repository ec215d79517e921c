// What the line-protocol fuzz targets (bridge, MCP) check of every line written back: each
// line ends with its line feed and is a well-formed JSON-RPC 2.0 message.
#pragma once

#include <string>
#include <string_view>

#include "util/json.h"

namespace zephol::fuzzing {

using Fail = void (*)(const char* what);

// Calls visit(line) for each line of `out`. A last line without its line feed is reported
// with `unended` and still visited, once.
template <typename Visit>
void for_each_line(const std::string& out, const char* unended, Fail fail, Visit visit) {
  if (!out.empty() && out.back() != '\n') fail(unended);
  for (size_t at = 0; at < out.size();) {
    size_t nl = out.find('\n', at);
    if (nl == std::string::npos) nl = out.size();
    visit(std::string_view(out.data() + at, nl - at));
    at = nl + 1;
  }
}

// The checks of one answer to a request: an id, and a result or an error with an integer
// code, never both.
inline void check_answer_shape(const ojson& m, Fail fail) {
  if (!m.contains("id")) fail("answer without id");
  if (m.contains("result") == m.contains("error")) fail("answer needs result xor error");
  if (m.contains("error") && !m["error"].value("code", ojson()).is_number_integer())
    fail("error without a code");
}

}  // namespace zephol::fuzzing
