// Invite files ("zephol-invite/1"): a pointer from a colleague's desktop to a shared
// space's git remote. They come from other people: read them as hostile input.
#pragma once

#include <filesystem>
#include <string>

#include "util/json.h"

namespace zephol {

// The invite object for a space whose remote URL is `git_url`.
ojson make_invite(const std::string& space_id, const std::string& git_url,
                  const std::string& user_name, const std::string& fingerprint);

// Reads and validates an invite file; fails with "not a valid ZEPHOL invite" when it
// isn't one (and with the path when it does not exist).
ojson read_invite(const std::filesystem::path& path);

}  // namespace zephol
