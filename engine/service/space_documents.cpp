/*
 * Settles which space a request means, reads a space's head commit id, and keeps the process-wide
 * list of deletion hooks. Registering and notifying share that list under its mutex, and the hooks
 * themselves run with the mutex released.
 */
#include "service/space_documents.h"

#include <algorithm>

#include "core/config.h"
#include "core/paths.h"
#include "util/error.h"
#include "util/log.h"
#include "util/mutex.h"

namespace zephol {

namespace {

struct DeletedHooks {
  Mutex mu;
  std::vector<SpaceDeletedHook> list GUARDED_BY(mu);
};

DeletedHooks& deleted_hooks() {
  static DeletedHooks hooks;
  return hooks;
}

}  // namespace

std::string resolve_space(const std::string& requested) {
  std::string id = requested.empty() ? get_active_space() : requested;
  if (id.empty()) throw Error("No active space. Run 'zephol init' first.");
  return id;
}

std::string head_commit_id(const std::string& space_id) {
  try {
    return MemoryRepository(space_id).head_commit_id();
  } catch (const std::exception&) {
    return "";
  }
}

void on_space_deleted(SpaceDeletedHook hook) {
  DeletedHooks& hooks = deleted_hooks();
  MutexLock guard(hooks.mu);
  hooks.list.push_back(std::move(hook));
}

void notify_space_deleted(const std::string& space_id) {
  std::vector<SpaceDeletedHook> copy;
  {
    DeletedHooks& hooks = deleted_hooks();
    MutexLock guard(hooks.mu);
    // Running the hooks from a copy lets a hook call on_space_deleted() without deadlocking on the
    // mutex; a hook added that way first runs at the next deletion.
    copy = hooks.list;
  }
  for (const auto& hook : copy) {
    try {
      hook(space_id);
    } catch (const std::exception& e) {
      log_line(std::string("forgetting deleted space ") + space_id + " failed: " + e.what());
    }
  }
}

}  // namespace zephol
