// Bridge methods over the settings: the active space, the identity, the whole record.
#include "bridge/params.h"
#include "bridge/registry.h"
#include "core/config.h"
#include "core/memory_repository.h"
#include "util/error.h"
#include "util/text.h"
#include "writing/text_guard.h"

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

  // The name (and e-mail) the person gives in setup: without a git identity the settings
  // would keep "Anonymous", and every commit would be authored so.
  registry.add("config.set_identity", [](const ojson& params) {
    const std::string name = trim(param_string_or(params, "user_name"));
    const std::string email = trim(param_string_or(params, "user_email"));
    if (name.empty() && email.empty()) throw Error("user_name or user_email is required");
    require_plain_name("user_name", name);
    require_single_line("user_email", email);
    if (utf8_length(name) > 200) throw Error("user_name must be 200 characters or less");
    if (utf8_length(email) > 200) throw Error("user_email must be 200 characters or less");
    set_user_identity("", name, email, "");
    return get_user_identity().to_json();
  });

  registry.add("config.load", [](const ojson&) { return load_config(); });
}

}  // namespace zephol
