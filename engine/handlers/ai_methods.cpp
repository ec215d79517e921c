// ai.set_key, ai.key_status, brief.generate: the user's model key and the briefing.
#include "bridge/params.h"
#include "bridge/registry.h"
#include "packs/brief.h"

namespace zephol {

void register_ai_methods(Registry& registry) {
  registry.add("ai.set_key", [](const ojson& params) {
    bool present = set_ai_key(param_string_or(params, "key"));
    return ojson{{"present", present}};
  });
  registry.add("ai.key_status", [](const ojson&) { return ojson{{"present", ai_key_present()}}; });
  registry.add("brief.generate", [](const ojson& params) {
    return ojson{{"text", generate_brief(param_string_or(params, "context"))}};
  });
}

}  // namespace zephol
