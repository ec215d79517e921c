// Connection methods: the engine's own injector for AI tools (connect/connect.h).
#include "bridge/params.h"
#include "bridge/registry.h"
#include "connect/connect.h"

namespace zephol {

void register_connect_methods(Registry& registry) {
  registry.add("connect.inject", [](const ojson& params) {
    return ojson(connect::inject(param_string(params, "tool_name")));
  });
  registry.add("connect.status", [](const ojson& params) {
    return connect::status(param_string(params, "tool_name"));
  });
  // The answer also names the command line a tool runs to start this engine, so the
  // interface can show the exact command for tools set up in a terminal.
  registry.add("connect.detect_all", [](const ojson&) {
    ojson answer = connect::detect_all();
    const connect::ServerCommand cmd = connect::server_command();
    answer["server"] = ojson{{"program", cmd.program}, {"args", cmd.args}};
    return answer;
  });
}

}  // namespace zephol
