// File-system helpers. Every write the engine makes goes through write_file_atomic
// (temp file in the same folder, fsync, rename), and every read-modify-write of a
// shared file holds a FileLock (flock) so threads and processes queue instead of
// losing each other's updates.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zephol {

namespace fs = std::filesystem;

// Reads a whole file; nullopt when it does not exist or cannot be read. For readers that
// never write back what they read.
std::optional<std::string> read_file(const fs::path& path);

// Reads a whole file; nullopt only when it does not exist. A file that exists but cannot
// be read (permissions, a folder, an I/O error) throws Error "Cannot read <path>: <why>",
// so that a read-modify-write never takes it for an empty one and writes over it.
std::optional<std::string> read_existing_file(const fs::path& path);

// Writes `data` to `path` atomically; creates missing parent folders. `mode` is the
// permission of the new file (the old file's mode is kept when `keep_mode` and it exists).
// The temporary file is made in `temp_dir` (default: the file's own folder), which must be
// on the same file system so that the final rename stays atomic.
void write_file_atomic(const fs::path& path, const std::string& data, unsigned mode = 0644,
                       bool keep_mode = false, const fs::path& temp_dir = {});

// Creates a folder and its parents; new folders get `mode`.
void ensure_dir(const fs::path& path, unsigned mode = 0755);

// True when `path` (lexically normalised) lies inside `base` (not equal to it).
bool path_is_inside(const fs::path& base, const fs::path& path);

// True when some component of `rel` below `base` exists and is a symbolic link.
bool passes_through_symlink(const fs::path& base, const fs::path& rel);

// An exclusive advisory lock on a lock file, held for the object's lifetime. Blocks
// until granted. Serialises across threads (each lock opens its own descriptor) and
// across processes. Re-entrant within one thread: a nested FileLock on a path this
// thread already holds is a no-op, so a locked read-modify-write may call code that
// locks the same file again. Not copyable.
class FileLock {
 public:
  explicit FileLock(const fs::path& lock_path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // True for the outermost lock of this thread on the file (the one that took it).
  bool outermost() const { return fd_ >= 0; }
  // The descriptor that holds the lock (the outermost one's, for a nested lock). A child
  // process that inherits it holds the lock with this process until both have let go.
  int descriptor() const;

 private:
  int fd_ = -1;
  std::string key_;
};

}  // namespace zephol
