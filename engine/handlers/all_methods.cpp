#include "handlers/all_methods.h"

namespace zephol {

// One line per method group, in the order of the bridge's method table.
void register_all_methods(Registry& registry) {
  (void)registry;
}

}  // namespace zephol
