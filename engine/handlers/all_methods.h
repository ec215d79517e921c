// Fills the bridge registry with every method the engine serves. Each method group
// lives in its own file (config_methods.cpp, space_methods.cpp, ...) and exposes one
// register_<group>_methods function, listed in all_methods.cpp.
#pragma once

#include "bridge/registry.h"

namespace zephol {

void register_all_methods(Registry& registry);

}  // namespace zephol
