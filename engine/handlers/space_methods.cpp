// Bridge methods that list, create, bootstrap, delete and inspect spaces and work with
// their branches and log. Each resolves or opens the space afresh (space_context.h).
#include <algorithm>
#include <filesystem>

#include "bridge/params.h"
#include "bridge/registry.h"
#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "handlers/space_context.h"
#include "util/error.h"
#include "util/log.h"
#include "util/text.h"
#include "util/time.h"

namespace zephol {

namespace fs = std::filesystem;

namespace {

// Directories of REPOS_BASE that hold a space, in name order.
std::vector<fs::path> space_dirs() {
  std::vector<fs::path> dirs;
  std::error_code ec;
  if (!fs::is_directory(paths().repos_base, ec)) return dirs;
  for (const auto& entry : fs::directory_iterator(paths().repos_base, ec)) {
    if (holds_space(entry.path())) dirs.push_back(entry.path());
  }
  std::sort(dirs.begin(), dirs.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  return dirs;
}

std::string text_field(const ojson& o, const char* key) {
  if (!o.is_object()) return "";
  auto it = o.find(key);
  return (it != o.end() && it->is_string()) ? it->get<std::string>() : "";
}

// The manifest of a space directory (.zcp, else .acp); nullopt when missing or unreadable.
std::optional<ojson> read_manifest(const fs::path& dir) {
  for (const char* rel : {".zcp/manifest.json", ".acp/manifest.json"}) {
    auto text = read_file(dir / rel);
    if (!text) continue;
    try {
      return ojson::parse(*text);
    } catch (const ojson::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Moves a directory tree; falls back to copy-then-remove across file systems.
void move_tree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return;
  if (ec != std::errc::cross_device_link) throw Error("Cannot move " + from.string() + ": " + ec.message());
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::remove_all(from);
}

bool same_space_dir(const std::string& a, const std::string& b) {
  try {
    return space_dir(a) == space_dir(b);
  } catch (const std::exception&) {
    return false;
  }
}

ojson space_list(const ojson&) {
  ojson out = ojson::array();
  std::string active = get_active_space();
  for (const fs::path& dir : space_dirs()) {
    std::string id = space_id_of_dir(dir);
    ojson entry = ojson::object();
    entry["space_id"] = id;
    entry["name"] = id;
    entry["is_active"] = id == active;
    out.push_back(entry);
  }
  return out;
}

ojson space_create(const ojson& params) {
  std::string id = param_string(params, "space_id");
  std::string name = param_string_or(params, "name", "");
  if (name.empty()) name = id;
  fs::path dir = space_dir(id);
  if (holds_space(dir)) {
    // Two ids can share a directory (their safe ids agree); never write one space's
    // creation over another's.
    std::string existing = read_manifest(dir) ? text_field(*read_manifest(dir), "space_id") : "";
    if (!existing.empty() && existing != id) {
      throw Error("Cannot create space '" + id + "': its directory " + dir.string() +
                  " already holds the space '" + existing + "'");
    }
  }
  MemoryRepository repo = MemoryRepository::create(id, name, get_user_identity().user_id);
  set_active_space(id);
  ojson out = ojson::object();
  out["space_id"] = id;
  out["path"] = repo.dir().string();
  return out;
}

ojson space_bootstrap_identity(const ojson&) {
  std::string user_id = get_user_identity().user_id;
  if (user_id.empty()) user_id = "user";
  std::string id = lower_unicode(trim(user_id)) + "/me";
  fs::path dir = space_dir(id);
  ojson out = ojson::object();
  out["space_id"] = id;
  out["path"] = dir.string();
  if (holds_space(dir)) {
    set_active_space(id);
    out["created"] = false;
    return out;
  }
  MemoryRepository repo = MemoryRepository::create(id, id, user_id);
  set_active_space(id);
  try {
    repo.commit("_bootstrap identity space", {{"ZCP-Type", "progress_update"}},
                "[[_space]]\n>>mode: identity\n");
  } catch (const std::exception& e) {
    log_line(std::string("identity space bootstrap commit failed: ") + e.what());
  }
  out["created"] = true;
  return out;
}

ojson space_delete(const ojson& params) {
  std::string id = trim(param_string_or(params, "space_id", ""));
  std::string confirm = trim(param_string_or(params, "confirm_name", ""));
  if (id.empty()) throw Error("space_id is required");
  if (confirm.empty()) throw Error("confirm_name is required (type-name-to-confirm guard)");
  fs::path dir = space_dir(id);
  std::error_code ec;
  if (!fs::is_directory(dir, ec) || !holds_space(dir)) {
    throw Error("Space '" + id + "' not found on disk");
  }
  std::string name = id;
  if (auto manifest = read_manifest(dir)) {
    std::string n = text_field(*manifest, "name");
    if (n.empty()) n = text_field(*manifest, "space_id");
    if (!n.empty()) name = n;
  }
  name = trim(name);
  if (confirm != name && confirm != id) {
    throw Error("confirm_name '" + confirm + "' does not match Space name '" + name +
                "' or id '" + id + "' — refusing delete.");
  }
  bool was_active = same_space_dir(get_active_space(), id);

  ensure_data_root();
  ensure_dir(paths().trash_base);
  std::string stem = dir.filename().string() + "-" + now_compact_utc();
  fs::path target = paths().trash_base / stem;
  // Two deletes within one second must not land on (or into) the same trash entry.
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) {
    target = paths().trash_base / (stem + "-" + std::to_string(n));
  }
  {
    // Wait for any write in progress on the space before moving it away.
    MemoryRepository doomed(id);
    SpaceWriteLock lock(doomed);
    move_tree(dir, target);
  }

  notify_space_deleted(id);
  fs::remove(index_file_for(id), ec);

  std::string new_active;
  if (was_active) {
    try {
      std::vector<fs::path> rest = space_dirs();
      std::string next;
      if (!rest.empty()) {
        try {
          next = space_id_of_dir(rest.front());
        } catch (const std::exception&) {
          next = rest.front().filename().string();
        }
      }
      set_active_space(next);
      new_active = next;
    } catch (const std::exception& e) {
      log_line(std::string("choosing the next active space failed: ") + e.what());
    }
  }
  ojson out = ojson::object();
  out["deleted_space_id"] = id;
  out["trash_path"] = target.string();
  out["new_active_space"] = new_active;
  return out;
}

ojson space_head(const ojson& params) {
  ojson out = ojson::object();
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
  std::string message = repo.checkout(branch, param_bool_or(params, "create", true));
  ojson out = ojson::object();
  out["branch"] = repo.current_branch();
  out["message"] = message;
  return out;
}

ojson space_merge(const ojson& params) {
  MemoryRepository repo = open_space(params);
  std::string branch = trim(param_string_or(params, "from_branch", ""));
  if (branch.empty()) throw Error("from_branch is required");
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
  limit = std::clamp<long long>(limit, -1, 1000000);
  ojson out = ojson::array();
  for (const CommitRecord& r : repo.log(static_cast<int>(limit))) out.push_back(r.to_json());
  return out;
}

ojson space_branch_create(const ojson& params) {
  MemoryRepository repo = open_space(params);
  std::string name = trim(param_string_or(params, "name", ""));
  if (name.empty()) throw Error("name is required");
  bool created = repo.create_branch(name, trim(param_string_or(params, "at_sha", "")));
  ojson out = ojson::object();
  out["branch"] = name;
  out["created"] = created;
  if (!created) out["message"] = "already exists";
  return out;
}

}  // namespace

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
