// Bridge methods over the settings: the active space, the identity, the whole record.
#include "bridge/params.h"
#include "bridge/registry.h"
#include "core/config.h"
#include "core/memory_repository.h"

namespace zephol {

void register_config_methods(Registry& registry) {
  registry.add("config.get_active_space", [](const ojson&) { return ojson(get_active_space()); });

  registry.add("config.set_active_space", [](const ojson& params) {
    std::string id = param_string(params, "space_id");
    MemoryRepository::open(id);  // only an existing space can become active
    set_active_space(id);
    return ojson("ok");
  });

  registry.add("config.get_identity", [](const ojson&) { return get_user_identity().to_json(); });

  registry.add("config.load", [](const ojson&) { return load_config(); });
}

}  // namespace zephol
