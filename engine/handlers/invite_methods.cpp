// invite.create and invite.read: invite files that point a colleague at a shared
// space's git remote.
#include "bridge/params.h"
#include "bridge/registry.h"
#include "core/config.h"
#include "packs/invite.h"
#include "packs/signing_identity.h"
#include "sync/git_url.h"
#include "sync/remote.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/text.h"

namespace zephol {

void register_invite_methods(Registry& registry) {
  registry.add("invite.create", [](const ojson& params) {
    std::string space_id = trim(param_string_or(params, "space_id"));
    std::string out_path = trim(param_string_or(params, "out_path"));
    if (space_id.empty() || out_path.empty()) throw Error("space_id and out_path are required");
    ojson status = remote::remote_status(space_id);
    if (!status.contains("remote") || status["remote"].is_null() ||
        status["remote"].get<std::string>().empty())
      throw Error("this Space has no remote yet — connect one in Settings → Shared thinking first");
    auto signer = SigningIdentity::load_default();
    auto identity = get_user_identity();
    // The settings keep the URL as given; an invite travels, so it never carries a token.
    std::string url = redact_url_credentials(get_remote(space_id));
    ojson invite = make_invite(space_id, url, identity.user_name, signer.fingerprint());
    write_file_atomic(out_path, dump_file(invite));
    return ojson{{"path", out_path}};
  });
  registry.add("invite.read", [](const ojson& params) {
    ojson invite = read_invite(param_string(params, "path"));
    // The URL is someone else's text and will be handed to git by a clone.
    check_git_url(invite["git_url"].get<std::string>());
    return invite;
  });
}

}  // namespace zephol
