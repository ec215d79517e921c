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
  registry.add("connect.detect_all", [](const ojson&) { return connect::detect_all(); });
}

}  // namespace zephol
