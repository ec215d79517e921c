// identity.whoami: the user's public signing key, its fingerprint and name.
#include "bridge/registry.h"
#include "core/config.h"
#include "packs/signing_identity.h"

namespace zephol {

void register_identity_methods(Registry& registry) {
  registry.add("identity.whoami", [](const ojson&) {
    auto identity = SigningIdentity::load_default();
    ojson r;
    r["pubkey"] = identity.public_key_hex();
    r["fingerprint"] = identity.fingerprint();
    r["user_name"] = get_user_identity().user_name;
    return r;
  });
}

}  // namespace zephol
