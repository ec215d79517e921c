#include "handlers/all_methods.h"

namespace zephol {

// Each method group is defined in its own <group>_methods.cpp. A group that is missing
// or fails to build makes the engine fail to link, never answer "Method not found".
#define ZEPHOL_METHOD_GROUP(name) void register_##name##_methods(Registry&);
#define ZEPHOL_METHOD_GROUPS(X) \
  X(config) X(space) X(status) X(commit) X(graph_data) X(retrieval) X(pack) X(identity) X(ai) \
  X(invite) X(history) X(connect) X(remote) X(proposal) X(import)

ZEPHOL_METHOD_GROUPS(ZEPHOL_METHOD_GROUP)

// Groups run in the order of the bridge's method table; a name registered twice keeps
// the later handler.
void register_all_methods(Registry& registry) {
#define ZEPHOL_REGISTER_GROUP(name) register_##name##_methods(registry);
  ZEPHOL_METHOD_GROUPS(ZEPHOL_REGISTER_GROUP)
#undef ZEPHOL_REGISTER_GROUP
}

}  // namespace zephol
