// Bridge methods that list, create, bootstrap, delete and inspect spaces (service/spaces.h)
// and work with their branches and log. Each resolves or opens the space afresh
// (space_context.h).
#include <algorithm>
#include <filesystem>

#include "bridge/params.h"
#include "bridge/registry.h"
#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "handlers/space_context.h"
#include "service/spaces.h"
#include "util/error.h"
#include "util/log.h"
#include "util/text.h"
#include "util/time.h"
#include "writing/text_guard.h"

namespace zephol {

namespace fs = std::filesystem;

namespace {

// The active id is read once before the loop, so the entries are compared with the same value even
// if another call switches spaces meanwhile. The "error" key appears just on damaged entries, so a
// client tests for its presence.
ojson space_list(const ojson&) {
  ojson out = ojson::array();
  std::string active = get_active_space();
  for (const fs::path& dir : local_space_dirs()) {
    // A damaged manifest marks its own entry (listed under its directory name, with the
    // reason in "error") and leaves the other spaces listed as they are.
    std::string id, error;
    try {
      id = space_id_of_dir(dir);
    } catch (const std::exception& e) {
      id = dir.filename().string();
      error = e.what();
    }
    ojson entry = ojson::object();
    entry["space_id"] = id;
    entry["name"] = id;
    entry["is_active"] = id == active;
    if (!error.empty()) entry["error"] = error;
    out.push_back(entry);
  }
  return out;
}

ojson space_create(const ojson& params) {
  std::string id = param_string(params, "space_id");
  std::string name = param_string_or(params, "name", "");
  // Both go into the creating commit's subject and ZCP-Space header.
  require_single_line("space_id", id);
  // Both checks come before create_space, so a refused id or name leaves no directory behind.
  require_single_line("name", name);
  fs::path dir = create_space(id, name);
  return ojson{{"space_id", id}, {"path", dir.string()}};
}

ojson space_bootstrap_identity(const ojson&) {
  IdentitySpace space = bootstrap_identity_space();
  return ojson{
      {"space_id", space.space_id}, {"path", space.dir.string()}, {"created", space.created}};
}

// Missing parameters become empty strings, which delete_space refuses with its own messages. There
// is no fallback to the active space as in resolve_space_id: a delete without an id must fail, not
// remove whatever is active.
ojson space_delete(const ojson& params) {
  DeletedSpace deleted = delete_space(param_string_or(params, "space_id", ""),
                                      param_string_or(params, "confirm_name", ""));
  // new_active_space is empty when the deleted space was not the active one, and also when no
  // space is left.
  return ojson{{"deleted_space_id", deleted.space_id},
               {"trash_path", deleted.trash_path.string()},
               {"new_active_space", deleted.new_active_space}};
}

ojson space_head(const ojson& params) {
  ojson out = ojson::object();
  // Looks the commit up by id without opening the space, so a missing space or one without commits
  // gives an empty head_sha instead of a failure.
  out["head_sha"] = head_commit_id(resolve_space_id(params));
  return out;
}

ojson space_branches(const ojson& params) {
  MemoryRepository repo = open_space(params);
  ojson out = ojson::object();
  out["branches"] = repo.branches();
  out["current"] = repo.current_branch();
  return out;
}

ojson space_checkout(const ojson& params) {
  MemoryRepository repo = open_space(params);
  std::string branch = trim(param_string_or(params, "branch", ""));
  if (branch.empty()) throw Error("branch is required");
  // An unknown branch is created unless "create" is false. In that case checkout reports "Branch
  // not found" in its message and does not throw.
  std::string message = repo.checkout(branch, param_bool_or(params, "create", true));
  ojson out = ojson::object();
  // Read back from the repository, not echoed from the request: after a checkout that found no
  // branch this is still the old one.
  out["branch"] = repo.current_branch();
  out["message"] = message;
  return out;
}

ojson space_merge(const ojson& params) {
  MemoryRepository repo = open_space(params);
  std::string branch = trim(param_string_or(params, "from_branch", ""));
  if (branch.empty()) throw Error("from_branch is required");
  // A conflict or an unknown branch comes back as a normal result with a message. Callers
  // recognise a conflict by the "conflicts" key, which is left out when the list is empty.
  MergeResult merged = repo.merge(branch);
  ojson out = ojson::object();
  out["branch"] = repo.current_branch();
  out["message"] = merged.message;
  if (!merged.conflicts.empty()) out["conflicts"] = merged.conflicts;
  return out;
}

ojson space_log(const ojson& params) {
  MemoryRepository repo = open_space(params);
  long long limit = param_int_or(params, "limit", 50);
  // Clamped while still 64 bits wide, because the cast to int below could change a larger value:
  // 5000000000 becomes 1000000, and -7 becomes -1.
  limit = std::clamp<long long>(limit, -1, 1000000);
  ojson out = ojson::array();
  for (const CommitRecord& r : repo.log(static_cast<int>(limit))) out.push_back(r.to_json());
  return out;
}

ojson space_branch_create(const ojson& params) {
  MemoryRepository repo = open_space(params);
  std::string name = trim(param_string_or(params, "name", ""));
  if (name.empty()) throw Error("name is required");
  // An omitted at_sha is passed on as an empty string. An existing name gives false, not an error,
  // and the reply then carries "already exists".
  bool created = repo.create_branch(name, trim(param_string_or(params, "at_sha", "")));
  ojson out = ojson::object();
  out["branch"] = name;
  out["created"] = created;
  if (!created) out["message"] = "already exists";
  return out;
}

}  // namespace

// The handlers have internal linkage, so this registration is how the bridge reaches them. The
// strings are the names clients call and must stay in step with them.
void register_space_methods(Registry& registry) {
  registry.add("space.list", space_list);
  registry.add("space.create", space_create);
  registry.add("space.bootstrap_identity", space_bootstrap_identity);
  registry.add("space.delete", space_delete);
  registry.add("space.head", space_head);
  registry.add("space.branches", space_branches);
  registry.add("space.checkout", space_checkout);
  registry.add("space.merge", space_merge);
  registry.add("space.log", space_log);
  registry.add("space.branch_create", space_branch_create);
}

}  // namespace zephol
