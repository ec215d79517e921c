// Soul packs on this device: exporting a space's head into a signed pack file, listing the
// packs folder, checking a pack's seal, and mounting a pack's source documents as a new
// local space.
//
// A pack may come from anyone: it is opened read-only (never created), in SQLite's
// defensive mode, with bounded reads, and its shard ids are checked before anything is
// written, so that no file can land outside the new space's soul/ folder. Every call opens
// its files afresh: calls may come from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/memory_repository.h"
#include "packs/seal.h"
#include "util/json.h"

namespace zephol {

inline constexpr const char* kPackExtension = ".zepholpack";

// The space's head as a pack signed with this device's identity: at `out_path` (replaced)
// when given, else in the packs folder as "<space>__<UTC stamp>.zepholpack". Written
// under a hidden temporary name in the same folder and renamed once sealed, so that the
// final name only ever holds a complete pack: a killed export leaves an earlier pack at
// `out_path` as it was and lists nothing. Temporaries of killed exports are never listed;
// the next export into the same place removes those whose process is gone.
struct ExportedPack {
  std::filesystem::path path;
  uint64_t size = 0;
  ojson stats;
  std::string signed_by;  // fingerprint
};
ExportedPack export_space_pack(const MemoryRepository& repo, const std::string& out_path);

// The readable packs of the packs folder, by file name (others are left out).
struct ListedPack {
  std::filesystem::path path;
  std::string name;  // the manifest's, else the file's stem
  std::string owner;
  uint64_t size = 0;
  ojson stats;
};
std::vector<ListedPack> list_packs();

// The part of a pack's file name (without extension) before the first "__".
std::string pack_namespace(const std::filesystem::path& path);

// The seal of a pack file; a path that is not a file fails with the path.
Seal verify_pack_file(const std::string& path);

// Mounts the pack's sources as soul/<shard>.md in a new space named after the pack, with
// the id `wanted_id` (or "soul-<name>") made safe and numbered when taken.
struct MountedSoul {
  std::string space_id;
  std::string name;
  size_t shards = 0;
  std::string sha;
  Seal seal;
};
MountedSoul mount_pack_as_space(const std::string& path, const std::string& wanted_id);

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
