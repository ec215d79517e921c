#include "sync/remote.h"

#include <filesystem>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "sync/git_runner.h"
#include "sync/git_url.h"
#include "util/fs.h"
#include "util/text.h"

namespace zephol::remote {

namespace {

namespace fs = std::filesystem;

GitOutput git(const fs::path& dir, std::vector<std::string> args,
              std::chrono::milliseconds timeout,
              std::map<std::string, std::optional<std::string>> env = {},
              const SpaceWriteLock* lock = nullptr) {
  GitCall call;
  call.args = std::move(args);
  call.cwd = dir.string();
  call.timeout = timeout;
  call.extra_env = std::move(env);
  if (lock) call.write_lock_fd = lock->descriptor();
  return run_git(call);
}

// A git run under the space's write lock: git holds the lock with us (see SpaceWriteLock).
GitOutput git_locked(const SpaceWriteLock& lock, const fs::path& dir,
                     std::vector<std::string> args, std::chrono::milliseconds timeout,
                     std::map<std::string, std::optional<std::string>> env = {}) {
  return git(dir, std::move(args), timeout, std::move(env), &lock);
}

GitOutput fetch_origin(const fs::path& dir, std::chrono::milliseconds timeout) {
  return git(dir, {"fetch", "--no-recurse-submodules", "--", "origin", kOriginFetchRefspec},
             timeout);
}

// The directory of an existing space; throws `missing_message` otherwise.
fs::path existing_space_dir(const std::string& space_id, const std::string& missing_message) {
  fs::path dir = space_dir(space_id);
  if (!holds_space(dir)) throw RemoteError(missing_message);
  return dir;
}

std::string not_found(const std::string& space_id) {
  return "Space '" + space_id + "' not found";
}

// Merge commits made by a pull carry the user's identity from the settings, like every
// other commit of the engine, and work when git itself has no identity configured.
std::map<std::string, std::optional<std::string>> merge_identity_env() {
  std::map<std::string, std::optional<std::string>> env;
  try {
    UserIdentity who = get_user_identity();
    if (!trim(who.user_name).empty()) {
      env["GIT_AUTHOR_NAME"] = who.user_name;
      env["GIT_COMMITTER_NAME"] = who.user_name;
    }
    if (!trim(who.user_email).empty()) {
      env["GIT_AUTHOR_EMAIL"] = who.user_email;
      env["GIT_COMMITTER_EMAIL"] = who.user_email;
    }
  } catch (const std::exception&) {
    // Unreadable settings: git falls back to its own configuration.
  }
  return env;
}

// Paths with unresolved conflicts in the index, in git's order.
std::vector<std::string> unmerged_paths(const SpaceWriteLock& lock, const fs::path& dir,
                                        const RemoteLimits& limits) {
  // -z output is split on NUL; run_git trims only white space at the ends.
  GitOutput out = git_locked(lock, dir, {"diff", "--name-only", "--diff-filter=U", "-z"},
                             limits.command);
  std::vector<std::string> paths;
  for (auto& p : split(out.out, '\0'))
    if (!p.empty()) paths.push_back(p);
  return paths;
}

bool merge_in_progress(const SpaceWriteLock& lock, const fs::path& dir,
                       const RemoteLimits& limits) {
  return git_locked(lock, dir, {"rev-parse", "-q", "--verify", "MERGE_HEAD"}, limits.command)
      .ok();
}

}  // namespace

ojson add_remote(const std::string& space_id, const std::string& url,
                 const RemoteLimits& limits) {
  fs::path dir = existing_space_dir(space_id, not_found(space_id) + " — create it first.");
  check_git_url(url);
  git(dir, {"remote", "remove", "origin"}, limits.command);
  GitOutput added = git(dir, {"remote", "add", "--", "origin", url}, limits.command);
  if (!added.ok()) throw RemoteError("remote add failed: " + added.err);
  set_remote(space_id, url);
  GitOutput fetched = fetch_origin(dir, limits.fetch);
  ojson result;
  result["space_id"] = space_id;
  result["remote"] = redact_url_credentials(url);
  result["fetched"] = fetched.ok();
  result["fetch_message"] = fetched.ok() ? std::string("OK") : fetched.err;
  return result;
}

ojson remove_remote(const std::string& space_id, const RemoteLimits& limits) {
  fs::path dir = existing_space_dir(space_id, not_found(space_id));
  GitOutput removed = git(dir, {"remote", "remove", "origin"}, limits.command);
  zephol::remove_remote(space_id);
  ojson result;
  result["space_id"] = space_id;
  result["removed"] = removed.ok();
  return result;
}

ojson pull(const std::string& space_id, const RemoteLimits& limits) {
  if (get_remote(space_id).empty())
    return ojson{{"status", "no_remote"},
                 {"message", "No remote configured — call add_remote first"}};
  fs::path dir = existing_space_dir(space_id, not_found(space_id));
  MemoryRepository repo(space_id);
  const std::string branch = repo.current_branch();

  GitOutput fetched = fetch_origin(dir, limits.fetch);
  if (!fetched.ok()) return ojson{{"status", "fetch_failed"}, {"message", fetched.err}};

  const std::string upstream = "origin/" + branch;
  if (!git(dir, {"rev-parse", "--verify", "--end-of-options", upstream}, limits.command).ok()) {
    return ojson{{"status", "remote_empty"},
                 {"message", upstream + " not found — not pushed yet"},
                 {"branch", branch}};
  }

  // The merge writes the working tree and may commit: no other write of the space may
  // stage files meanwhile.
  SpaceWriteLock lock(repo);
  GitOutput ff =
      git_locked(lock, dir, {"merge", "--ff-only", "--end-of-options", upstream}, limits.command);
  if (ff.ok()) {
    return ojson{{"status", "ok"},
                 {"message", ff.out.empty() ? std::string("up to date") : ff.out},
                 {"branch", branch}};
  }
  GitOutput merged = git_locked(lock, dir, {"merge", "--no-edit", "--end-of-options", upstream},
                                limits.command, merge_identity_env());
  if (merged.ok()) {
    return ojson{{"status", "merged"}, {"message", merged.out}, {"branch", branch}};
  }

  // A conflict is never left in the working tree: the next automatic commit would store
  // the conflict markers as memory. Record the paths, then put the space back as it was.
  std::vector<std::string> conflicts = unmerged_paths(lock, dir, limits);
  if (merge_in_progress(lock, dir, limits)) {
    if (!git_locked(lock, dir, {"merge", "--abort"}, limits.command).ok())
      git_locked(lock, dir, {"reset", "--merge"}, limits.command);
  }
  // git reports conflicts on standard output; its error output is often empty.
  std::string message = !merged.err.empty() ? merged.err
                        : !merged.out.empty() ? merged.out
                                              : ff.err;
  message += "\nMerge aborted — the space is unchanged.";
  ojson paths = ojson::array();
  for (const auto& p : conflicts) paths.push_back(p);
  return ojson{{"status", "conflict"},
               {"message", message},
               {"branch", branch},
               {"conflicts", paths}};
}

ojson push(const std::string& space_id, bool set_upstream, const RemoteLimits& limits) {
  if (get_remote(space_id).empty())
    return ojson{{"status", "no_remote"}, {"message", "No remote configured"}};
  fs::path dir = existing_space_dir(space_id, not_found(space_id));
  const std::string branch = MemoryRepository(space_id).current_branch();
  std::vector<std::string> args = {"push"};
  if (set_upstream) args.push_back("-u");
  args.insert(args.end(), {"--", "origin", branch});
  GitOutput pushed = git(dir, args, limits.push);
  if (!pushed.ok()) {
    std::string lowered = lower_ascii(pushed.err);
    if (lowered.find("rejected") != std::string::npos ||
        lowered.find("non-fast-forward") != std::string::npos) {
      return ojson{{"status", "rejected"},
                   {"message", "Remote is ahead — run pull first"},
                   {"detail", pushed.err}};
    }
    return ojson{{"status", "failed"}, {"message", pushed.err}};
  }
  return ojson{{"status", "ok"},
               {"message", pushed.out.empty() ? std::string("push complete") : pushed.out},
               {"branch", branch}};
}

ojson sync(const std::string& space_id, const RemoteLimits& limits) {
  ojson pulled = pull(space_id, limits);
  const std::string pull_status = pulled.value("status", "");
  if (pull_status == "conflict") {
    return ojson{{"status", "conflict"},
                 {"pull", pulled},
                 {"push", {{"status", "skipped"}, {"message", "push skipped due to pull conflict"}}}};
  }
  ojson pushed = push(space_id, pull_status == "remote_empty", limits);
  const std::string push_status = pushed.value("status", "");
  return ojson{{"status", push_status == "ok" ? std::string("ok") : push_status},
               {"pull", pulled},
               {"push", pushed}};
}

ojson clone_space(const std::string& space_id, const std::string& url,
                  const RemoteLimits& limits) {
  const std::string dir_name = safe_id(space_id);
  // The directory name is a git argument; "--" already ends the options, but a name that
  // reads as an option is refused outright.
  if (!dir_name.empty() && dir_name.front() == '-')
    throw RemoteError("Invalid space id '" + space_id + "': it must not begin with \"-\"");
  fs::path target = space_dir(space_id);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec)))
    throw RemoteError("Already exists: " + target.string());
  check_git_url(url);
  fs::path base = paths().repos_base;
  ensure_dir(base);

  // A clone that fails or is cut off may leave a partial directory, which would later
  // pass for an already joined space: remove what this call created.
  auto discard = [&] {
    std::error_code ignored;
    fs::remove_all(target, ignored);
  };
  GitOutput cloned;
  try {
    cloned = git(base, {"clone", "--no-recurse-submodules", "--", url, dir_name}, limits.clone);
  } catch (const RemoteError&) {
    discard();
    throw;
  }
  if (!cloned.ok()) {
    discard();
    throw RemoteError("clone failed: " + cloned.err);
  }
  set_remote(space_id, url);
  ojson result;
  result["space_id"] = space_id;
  result["path"] = target.string();
  result["message"] = cloned.out.empty() ? std::string("clone OK") : cloned.out;
  return result;
}

ojson remote_status(const std::string& space_id, const RemoteLimits& limits) {
  const std::string url = get_remote(space_id);
  if (url.empty()) return ojson{{"status", "no_remote"}};
  fs::path dir = space_dir(space_id);
  if (!holds_space(dir)) return ojson{{"status", "no_space"}};
  const std::string branch = MemoryRepository(space_id).current_branch();
  const std::string shown_url = redact_url_credentials(url);

  // Offline: compare against what was fetched last time.
  fetch_origin(dir, limits.status_fetch);
  GitOutput counted = git(dir,
                          {"rev-list", "--left-right", "--count", "--end-of-options",
                           "origin/" + branch + "..." + branch},
                          limits.command);
  if (!counted.ok())
    return ojson{{"status", "unknown"}, {"remote", shown_url}, {"branch", branch}};

  long long behind = 0, ahead = 0;
  std::vector<std::string> numbers;
  for (auto& part : split(replace_all(counted.out, "\t", " "), ' '))
    if (!trim(part).empty()) numbers.push_back(trim(part));
  auto number = [](const std::string& s) {
    try {
      size_t used = 0;
      long long n = std::stoll(s, &used);
      return used == s.size() ? n : 0LL;
    } catch (const std::exception&) {
      return 0LL;
    }
  };
  if (numbers.size() > 0) behind = number(numbers[0]);
  if (numbers.size() > 1) ahead = number(numbers[1]);
  std::string status = ahead == 0 && behind == 0 ? "up_to_date"
                       : behind == 0             ? "ahead"
                       : ahead == 0              ? "behind"
                                                 : "diverged";
  return ojson{{"status", status},
               {"remote", shown_url},
               {"branch", branch},
               {"ahead", ahead},
               {"behind", behind}};
}

}  // namespace zephol::remote
