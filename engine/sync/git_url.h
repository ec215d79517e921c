// Checks on git URLs that come from outside (the user, or an invite file written by
// someone else) and removal of credentials from anything we show or store for display.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace zephol {

// Transports the engine lets git use, in GIT_ALLOW_PROTOCOL form. Local paths count as
// "file". Everything else (notably the "ext" and "fd" helpers, which run commands) is
// refused by git itself when this list is in its environment.
inline constexpr const char* kAllowedGitProtocols = "https:ssh:git:file";

// Throws RemoteError when `url` must not reach git: empty, beginning with "-" (it would
// be read as an option), holding control characters, or naming a transport other than
// https, ssh, git or file (including the "<helper>::<address>" form). The message never
// repeats the URL, so it cannot leak a token.
void check_git_url(std::string_view url);

// Removes user-info that may be a secret from every "scheme://user-info@host" found in
// `text`: all user-info of http(s) URLs (a token is often given as the user name) and,
// for other schemes, user-info that carries a password ("user:secret@"). A plain ssh
// user ("ssh://git@host") is kept. Text without URLs comes back unchanged.
std::string redact_url_credentials(std::string_view text);

}  // namespace zephol
