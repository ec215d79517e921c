/*
 * Lists, creates and deletes the spaces kept as directories under the repos base, going back to
 * the disk on each call. Creation and bootstrap load the settings first, check what the target
 * directory already holds, and only then write and switch the active space. Deletion runs in a
 * fixed order: confirm the name, move the directory to the trash under the write lock, tell the
 * hooks, drop the index file, then choose another active space. Once the move has succeeded, a
 * failure to remove the index or to choose the next space does not fail the call.
 */
#include "service/spaces.h"

#include <algorithm>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/space_ids.h"
#include "service/space_documents.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/log.h"
#include "util/text.h"
#include "util/time.h"

namespace zephol {

namespace fs = std::filesystem;

namespace {

// A missing key, a value that is not a string and a manifest that is not an object all give "", so
// callers need only one emptiness test.
std::string text_field(const ojson& o, const char* key) {
  if (!o.is_object()) return "";
  auto it = o.find(key);
  return (it != o.end() && it->is_string()) ? it->get<std::string>() : "";
}

// The manifest of a space directory (.zcp, else .acp); nullopt when missing or unreadable.
std::optional<ojson> read_manifest(const fs::path& dir) {
  // The first file that can be read decides. If .zcp/manifest.json exists but does not parse, the
  // result is nullopt and .acp is not tried, so a stale older manifest cannot stand in for a
  // damaged one.
  for (const char* rel : {".zcp/manifest.json", ".acp/manifest.json"}) {
    auto text = read_file(dir / rel);
    if (!text) continue;
    try {
      return parse_json(*text);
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
  // Only a cross-device error leads to the copy below; anything else, such as a permission error,
  // is thrown with the source still in place.
  if (ec != std::errc::cross_device_link)
    throw Error("Cannot move " + from.string() + ": " + ec.message());
  // Symbolic links are copied as links, not followed. A failed copy throws before remove_all, so
  // the source is deleted only after a complete copy.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::remove_all(from);
}

// Compares directories, not id text, because two ids can map to one directory. An id for which
// space_dir throws counts as different.
bool same_space_dir(const std::string& a, const std::string& b) {
  try {
    return space_dir(a) == space_dir(b);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::vector<fs::path> local_space_dirs() {
  std::vector<fs::path> dirs;
  std::error_code ec;
  // A repos base that does not exist yet gives an empty list, not an error.
  if (!fs::is_directory(paths().repos_base, ec)) return dirs;
  for (const auto& entry : fs::directory_iterator(paths().repos_base, ec)) {
    if (holds_space(entry.path())) dirs.push_back(entry.path());
  }
  std::sort(dirs.begin(), dirs.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  return dirs;
}

std::string space_id_or_dir_name(const fs::path& dir) {
  try {
    return space_id_of_dir(dir);
  } catch (const std::exception&) {
    return dir.filename().string();
  }
}

fs::path create_space(const std::string& id, const std::string& wanted_name) {
  load_config();  // a damaged settings file fails here, before anything is created
  std::string name = wanted_name.empty() ? id : wanted_name;
  fs::path dir = space_dir(id);
  if (holds_space(dir)) {
    // A damaged manifest is the user's to fix: creating the space again would replace it.
    try {
      space_id_of_dir(dir);
    } catch (const std::exception& e) {
      throw Error("Cannot create space '" + id + "': " + e.what());
    }
    // Two ids can share a directory (their safe ids agree); never write one space's
    // creation over another's.
    std::string existing = read_manifest(dir) ? text_field(*read_manifest(dir), "space_id") : "";
    // Creating a space again under the same id is allowed, and so is a manifest that records no
    // space_id; only a different recorded id is refused.
    if (!existing.empty() && existing != id) {
      throw Error("Cannot create space '" + id + "': its directory " + dir.string() +
                  " already holds the space '" + existing + "'");
    }
  }
  MemoryRepository repo = MemoryRepository::create(id, name, get_user_identity().user_id);
  set_active_space(id);
  return repo.dir();
}

IdentitySpace bootstrap_identity_space() {
  load_config();  // a damaged settings file fails here, before anything is created
  std::string user_id = get_user_identity().user_id;
  if (user_id.empty()) user_id = "user";
  // The id is the trimmed, lower-cased user id plus "/me": " Dev1 " gives "dev1/me".
  std::string id = lower_unicode(trim(user_id)) + "/me";
  fs::path dir = space_dir(id);
  if (holds_space(dir)) {
    set_active_space(id);
    return {id, dir, false};
  }
  MemoryRepository repo = MemoryRepository::create(id, id, user_id);
  set_active_space(id);
  try {
    // A failed commit is only logged: the space exists and is active by then, so the call still
    // reports it as created.
    repo.commit("_bootstrap identity space", {{"ZCP-Type", "progress_update"}},
                "[[_space]]\n>>mode: identity\n");
  } catch (const std::exception& e) {
    log_line(std::string("identity space bootstrap commit failed: ") + e.what());
  }
  return {id, dir, true};
}

DeletedSpace delete_space(const std::string& raw_id, const std::string& raw_confirm) {
  std::string id = trim(raw_id);
  std::string confirm = trim(raw_confirm);
  if (id.empty()) throw Error("space_id is required");
  if (confirm.empty()) throw Error("confirm_name is required (type-name-to-confirm guard)");
  fs::path dir = space_dir(id);
  std::error_code ec;
  if (!fs::is_directory(dir, ec) || !holds_space(dir)) {
    throw Error("Space '" + id + "' not found on disk");
  }
  // The name to confirm is the manifest's name, else its space_id, else the id passed in.
  std::string name = id;
  if (auto manifest = read_manifest(dir)) {
    std::string n = text_field(*manifest, "name");
    if (n.empty()) n = text_field(*manifest, "space_id");
    if (!n.empty()) name = n;
  }
  name = trim(name);
  if (confirm != name && confirm != id) {
    throw Error("confirm_name '" + confirm + "' does not match Space name '" + name + "' or id '" +
                id + "' — refusing delete.");
  }
  // Recorded before the move; the choice of a new active space at the end depends on it.
  bool was_active = same_space_dir(get_active_space(), id);

  ensure_data_root();
  ensure_dir(paths().trash_base);
  std::string stem = dir.filename().string() + "-" + now_compact_utc();
  // The trash entry is named after the directory and the time; if that is taken, "-2", "-3" and so
  // on are appended. symlink_status does not follow links, so even a dangling link counts as
  // taken.
  fs::path target = paths().trash_base / stem;
  // Two deletes within one second must not land on (or into) the same trash entry.
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) {
    target = paths().trash_base / (stem + "-" + std::to_string(n));
  }
  {
    // Wait for any write in progress on the space before moving it away.
    MemoryRepository doomed(id);
    SpaceWriteLock lock(doomed);
    // The lock is held for the whole move and released at the end of this block, before the hooks
    // run.
    move_tree(dir, target);
  }

  notify_space_deleted(id);
  fs::remove(index_file_for(id), ec);

  std::string new_active;
  if (was_active) {
    try {
      // The deleted directory has already left the repos base, so the first entry in name order is
      // another space; with none left, the active id is set to "".
      std::vector<fs::path> rest = local_space_dirs();
      std::string next = rest.empty() ? "" : space_id_or_dir_name(rest.front());
      set_active_space(next);
      // Assigned only after the switch has succeeded, so a failure is reported as "" and not as a
      // space that never became active.
      new_active = next;
    } catch (const std::exception& e) {
      log_line(std::string("choosing the next active space failed: ") + e.what());
    }
  }
  return {id, target, new_active};
}

}  // namespace zephol
