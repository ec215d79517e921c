// Synchronisation of a space with its git remote ("origin"), through the `git` program so
// that the user's own SSH keys and stored HTTPS credentials are used. Whether a space has
// a remote is decided by the settings (`remotes`), not by the repository's git config.
//
// Every operation returns a JSON result whose `status` says what happened; fetch failures,
// rejected pushes and merge conflicts are ordinary results. RemoteError is thrown only
// when git is missing, a command passes its time limit, the space does not exist, a URL
// or space id is refused, or a step the operation cannot go on without fails.
//
// URLs shown in results and messages never carry credentials (see git_url.h); the
// settings and the repository's own git config keep the URL as given, since git needs it.
//
// Functions are stateless and thread-safe; a pull holds the space's write lock while it
// merges (and the git it runs there inherits the lock), so no commit can stage a half-done
// merge and no writer clears a lock file that git still holds (see SpaceWriteLock).
#pragma once

#include <chrono>
#include <string>

#include "sync/remote_error.h"
#include "util/json.h"

namespace zephol::remote {

// Time limits of the git commands. Tests shorten them.
struct RemoteLimits {
  std::chrono::milliseconds command{60000};
  std::chrono::milliseconds fetch{120000};
  std::chrono::milliseconds push{120000};
  std::chrono::milliseconds clone{300000};
  std::chrono::milliseconds status_fetch{30000};
};

// {space_id, remote, fetched, fetch_message}
ojson add_remote(const std::string& space_id, const std::string& url,
                 const RemoteLimits& limits = {});
// {space_id, removed}
ojson remove_remote(const std::string& space_id, const RemoteLimits& limits = {});
// {status, message[, branch][, conflicts]}. A merge that conflicts is aborted: the space
// is left as it was before the pull, and `conflicts` lists the conflicting paths.
ojson pull(const std::string& space_id, const RemoteLimits& limits = {});
// {status, message[, branch][, detail]}
ojson push(const std::string& space_id, bool set_upstream = false,
           const RemoteLimits& limits = {});
// {status, pull, push}: pull, then push unless the pull conflicted.
ojson sync(const std::string& space_id, const RemoteLimits& limits = {});
// What sync does after its pull: skip the push when the pull conflicted, else push (setting
// the upstream when the remote was empty).
ojson push_after_pull(const std::string& space_id, const ojson& pulled,
                      const RemoteLimits& limits = {});
// {space_id, path, message}: clones into REPOS_BASE / safe id.
ojson clone_space(const std::string& space_id, const std::string& url,
                  const RemoteLimits& limits = {});
// {status[, remote, branch][, ahead, behind]}
ojson remote_status(const std::string& space_id, const RemoteLimits& limits = {});

}  // namespace zephol::remote
