// Remote methods: attach a git remote to a space, clone a shared space, sync and status.
// Thin wrappers over sync/remote.h that add the failure prefixes the desktop shows.
#include <filesystem>

#include "bridge/params.h"
#include "bridge/registry.h"
#include "core/config.h"
#include "core/space_ids.h"
#include "handlers/space_context.h"
#include "sync/remote.h"
#include "util/error.h"
#include "util/text.h"

namespace zephol {

namespace {

// Runs `step`; a failure becomes Error(prefix + its message).
template <typename Step>
ojson prefixed(const std::string& prefix, Step step) {
  // The prefix is added even when the message already starts with the same words, so a clone can
  // fail with "clone failed: clone failed: ...". The return type is ojson, so `step` has to give
  // something convertible to it.
  try {
    return step();
  } catch (const std::exception& e) {
    throw Error(prefix + e.what());
  }
}

// By the time this runs the space is already on disk, so a failure to record it as active must not
// turn a finished clone or join into an error.
void activate_quietly(const std::string& space_id) {
  try {
    set_active_space(space_id);
  } catch (const std::exception&) {
  }
}

std::string required_space_id(const ojson& params) {
  std::string id = trim(param_string_or(params, "space_id"));
  if (id.empty()) throw Error("space_id is required");
  return id;
}

}  // namespace

void register_remote_methods(Registry& registry) {
  registry.add("remote.sync", [](const ojson& params) {
    const std::string space_id = open_space(params).space_id();
    ojson result = ojson::object();
    // The interface's periodic sync takes the same road as Sync now and the MCP tool: a
    // pull that conflicts skips the push. A pull that fails still lets the push try.
    ojson pulled;
    try {
      pulled = remote::pull(space_id);
      result["pull"] = pulled;
    } catch (const std::exception& e) {
      result["pull_error"] = e.what();
    }
    try {
      result["push"] = pulled.is_object() ? remote::push_after_pull(space_id, pulled)
                                          : remote::push(space_id, /*set_upstream=*/false);
    } catch (const std::exception& e) {
      result["push_error"] = e.what();
    }
    return result;
  });

  registry.add("space.attach_remote", [](const ojson& params) {
    const std::string space_id = trim(param_string_or(params, "space_id"));
    const std::string url = trim(param_string_or(params, "git_url"));
    if (space_id.empty() || url.empty()) throw Error("space_id and git_url are required");
    ojson added = prefixed("add_remote failed: ", [&] { return remote::add_remote(space_id, url); });
    ojson first_push = remote::push(space_id, /*set_upstream=*/true);
    return ojson{{"added", added}, {"first_push", first_push}};
  });

  registry.add("space.clone_remote", [](const ojson& params) {
    const std::string space_id = trim(param_string_or(params, "space_id"));
    const std::string url = trim(param_string_or(params, "git_url"));
    // `name` is accepted for the invite's sake; the space keeps its id.
    if (space_id.empty() || url.empty()) throw Error("space_id and git_url are required");
    std::error_code ec;
    if (std::filesystem::exists(space_dir(space_id), ec)) {
      activate_quietly(space_id);
      return ojson{{"space_id", space_id}, {"already_joined", true}};
    }
    ojson cloned = prefixed("clone failed: ", [&] { return remote::clone_space(space_id, url); });
    activate_quietly(space_id);
    return cloned;
  });

  registry.add("space.git_sync", [](const ojson& params) {
    const std::string space_id = required_space_id(params);
    return prefixed("sync failed: ", [&] { return remote::sync(space_id); });
  });

  registry.add("space.remote_status", [](const ojson& params) {
    const std::string space_id = required_space_id(params);
    return prefixed("remote_status failed: ", [&] { return remote::remote_status(space_id); });
  });
}

}  // namespace zephol
