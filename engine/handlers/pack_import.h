// Helpers of pack.import_as_space, shared with its tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zephol {

// True when a shard id from a pack can safely name the file soul/<id>.md: one plain file
// name, no "..", no separators or control characters (NUL included), not ".git…".
bool safe_shard_id(const std::string& id);
// The new space's id from a wanted name: runs of characters other than ASCII letters,
// digits, ".", "_", "-" and Hangul syllables become one "-", trimmed of "-", lower-cased;
// "soul" when nothing is left.
std::string soul_space_id(const std::string& wanted);
// Rows ordered by the whole number that ends their shard id (0 when none), stable.
std::vector<std::pair<std::string, std::string>> shards_in_mount_order(
    std::vector<std::pair<std::string, std::string>> rows);

}  // namespace zephol
