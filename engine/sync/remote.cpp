#include "sync/remote.h"

#include <filesystem>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/space_merge.h"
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

std::string counted(int n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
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

  // The merge is the engine's own (core/space_merge.h): computed in memory, ZMD documents
  // merged by their blocks, and the work tree and branch moved in one step under the
  // space's write lock. A conflict changes nothing and leaves no merging state.
  MergeRequest request;
  request.their_revision = "refs/remotes/" + upstream;
  request.subject = "Merge remote-tracking branch '" + upstream + "'";
  HeadMerge merged = merge_into_head(repo, request);
  // The status and message lead, as in every pull result.
  ojson result{{"status", ""},
               {"message", ""},
               {"branch", branch},
               {"merged_commits", merged.commits},
               {"changed_files", merged.files}};
  switch (merged.kind) {
    case HeadMerge::Kind::kUpToDate:
      result["status"] = "ok";
      result["message"] = "Already up to date.";
      break;
    case HeadMerge::Kind::kFastForward:
      result["status"] = "ok";
      result["message"] = "Fast-forward to " + merged.sha + ": " + counted(merged.commits, "commit") +
                          ", " + counted(static_cast<int>(merged.files.size()), "file") + " changed";
      break;
    case HeadMerge::Kind::kMerged:
      result["status"] = "merged";
      result["message"] = "Merged " + upstream + " as " + merged.sha + ": " +
                          counted(merged.commits, "commit") + ", " +
                          counted(static_cast<int>(merged.files.size()), "file") + " changed" +
                          (merged.block_merged.empty()
                               ? std::string()
                               : " (" + join(merged.block_merged, ", ") + " merged by blocks)");
      result["block_merged"] = merged.block_merged;
      break;
    case HeadMerge::Kind::kConflict: {
      std::string message;
      for (const auto& path : merged.conflicts)
        message += "CONFLICT (content): Merge conflict in " + path + "\n";
      message += "Merge aborted — the space is unchanged.";
      result["status"] = "conflict";
      result["message"] = message;
      result["conflicts"] = merged.conflicts;
      break;
    }
  }
  return result;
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

ojson push_after_pull(const std::string& space_id, const ojson& pulled,
                      const RemoteLimits& limits) {
  const std::string pull_status = pulled.value("status", "");
  if (pull_status == "conflict")
    return ojson{{"status", "skipped"}, {"message", "push skipped due to pull conflict"}};
  return push(space_id, pull_status == "remote_empty", limits);
}

ojson sync(const std::string& space_id, const RemoteLimits& limits) {
  ojson pulled = pull(space_id, limits);
  ojson pushed = push_after_pull(space_id, pulled, limits);
  const std::string push_status = pushed.value("status", "");
  const std::string status = pulled.value("status", "") == "conflict" ? std::string("conflict")
                             : push_status == "ok"                     ? std::string("ok")
                                                                       : push_status;
  return ojson{{"status", status}, {"pull", pulled}, {"push", pushed}};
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

  // Offline: compare against what was fetched last time, and say so.
  GitOutput fetched = fetch_origin(dir, limits.status_fetch);
  GitOutput counted = git(dir,
                          {"rev-list", "--left-right", "--count", "--end-of-options",
                           "origin/" + branch + "..." + branch},
                          limits.command);
  if (!counted.ok())
    return ojson{{"status", "unknown"}, {"remote", shown_url}, {"branch", branch},
                 {"fetched", fetched.ok()}};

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
  // Without a fetch, "up to date" would claim what nobody checked: the other side may
  // hold commits the last fetch did not see.
  if (!fetched.ok() && status == "up_to_date") status = "unknown";
  ojson result{{"status", status}, {"remote", shown_url}, {"branch", branch},
               {"ahead", ahead},   {"behind", behind},   {"fetched", fetched.ok()}};
  if (!fetched.ok()) result["fetch_message"] = fetched.err;  // run_git already redacted it
  return result;
}

}  // namespace zephol::remote
