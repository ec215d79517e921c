// Space ids and their directories. A space id is user text; its directory under
// REPOS_BASE is its safe id (every character other than ASCII letters, digits, "_" and
// "-" becomes "_"). Ids whose safe id could name REPOS_BASE itself or leave it are refused.
#pragma once

#include <filesystem>
#include <string>

namespace zephol {

std::string safe_id(const std::string& space_id);

// The directory of a space: REPOS_BASE / safe id. Throws Error for an id that is empty
// after trimming or whose safe id is "." / ".." / empty.
std::filesystem::path space_dir(const std::string& space_id);

// The id of an existing space directory: the manifest's space_id when its safe id equals
// the directory name, else the directory name. The one resolver used by the space list,
// delete, queues and index file names.
std::string space_id_of_dir(const std::filesystem::path& dir);

// The id of the space stored where `space_id` points (the manifest's id, so that "ann_me"
// and "ann/me" both give "ann/me"); `space_id` unchanged when no space is there, the id
// is not a valid one or the manifest cannot be read.
std::string canonical_space_id(const std::string& space_id);

// True when the directory holds a space (contains .git).
bool holds_space(const std::filesystem::path& dir);

}  // namespace zephol
