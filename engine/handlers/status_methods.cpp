// space.status: the desktop's summary of one space (service/space_status.h).
#include "bridge/registry.h"
#include "handlers/space_context.h"
#include "service/space_status.h"

namespace zephol {

void register_status_methods(Registry& registry) {
  registry.add("space.status",
               [](const ojson& params) { return space_status(open_space(params)).to_json(); });
}

}  // namespace zephol
