// The local spaces: listing them, creating one, the identity space of a first start, and
// deleting one into the trash. Every call reads the disk afresh; writers of one space are
// ordered by its write lock, so calls may come from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zephol {

// The directories under the data root that hold a space, in name order.
std::vector<std::filesystem::path> local_space_dirs();
// A space directory's id (space_id_of_dir), or the directory name when its manifest
// cannot be read: the directory still names the space.
std::string space_id_or_dir_name(const std::filesystem::path& dir);

// Creates the space (named `name`, or its id when empty) and makes it active; its
// directory. Refuses an id whose directory already holds another space.
std::filesystem::path create_space(const std::string& space_id, const std::string& name);

// The user's identity space "<user id>/me": created with its bootstrap commit, or found,
// and made active.
struct IdentitySpace {
  std::string space_id;
  std::filesystem::path dir;
  bool created = false;
};
IdentitySpace bootstrap_identity_space();

// Moves a space into the trash once `confirm_name` equals its name or id, tells the
// deletion hooks, drops its index file, and picks the next active space when it was the
// active one.
struct DeletedSpace {
  std::string space_id;
  std::filesystem::path trash_path;
  std::string new_active_space;  // "" when the active space did not change or none is left
};
DeletedSpace delete_space(const std::string& space_id, const std::string& confirm_name);

}  // namespace zephol
