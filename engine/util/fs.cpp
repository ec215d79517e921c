/*
 * Reads and writes whole files, checks paths and takes per-thread file locks over POSIX calls and
 * std::filesystem. A write goes to a uniquely named temporary file and reaches its target only
 * through rename, so a failure before that leaves the old content in place. Of the two path
 * checks, path_is_inside compares text alone while passes_through_symlink asks the disk. Locks
 * share a thread-local table keyed by normalised path, where a nested FileLock finds the
 * descriptor of the outer one.
 */
#include "util/fs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "util/error.h"

namespace zephol {

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buf;
  // For an empty file this sets failbit on buf, not on in, so the result is still an empty string
  // and not nullopt.
  buf << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return buf.str();
}

std::optional<std::string> read_existing_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw Error("Cannot read " + path.string() + ": " + std::strerror(errno));
  }
  std::string data;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      int err = errno;
      ::close(fd);
      throw Error("Cannot read " + path.string() + ": " + std::strerror(err));
    }
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

void ensure_dir(const fs::path& path, unsigned mode) {
  if (path.empty()) return;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return;
  ensure_dir(path.parent_path(), mode);
  // EEXIST is accepted because another thread or process may create the folder after the check
  // above.
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
    throw Error("Cannot create directory " + path.string() + ": " + std::strerror(errno));
  }
}

namespace {
// The process id separates processes and the counter separates calls within one; the random part
// makes a clash with a file left by an earlier process of the same id unlikely.
std::string temp_suffix() {
  static std::atomic<unsigned long> counter{0};
  thread_local std::mt19937_64 rng{std::random_device{}()};
  return ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
         std::to_string(rng() % 1000000);
}
}  // namespace

void write_file_atomic(const fs::path& path, const std::string& data, unsigned mode,
                       bool keep_mode, const fs::path& temp_dir) {
  ensure_dir(path.parent_path());
  if (keep_mode) {
    struct stat st;
    // Drops the file type bits: st_mode 0100640 gives 0640. If stat fails, the caller's mode
    // stands.
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  }
  fs::path tmp;
  if (temp_dir.empty()) {
    tmp = path;
  } else {
    ensure_dir(temp_dir);
    tmp = temp_dir / path.filename();
  }
  tmp += temp_suffix();
  // O_EXCL refuses a name that already exists, so another writer's temporary file is never
  // truncated.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) throw Error("Cannot write " + path.string() + ": " + std::strerror(errno));
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      throw Error("Cannot write " + path.string() + ": " + std::strerror(err));
    }
    // write may take only part of the data; the next turn resumes from off.
    off += static_cast<size_t>(n);
  }
  ::fchmod(fd, mode);  // umask must not widen or narrow what the caller asked for
  ::fsync(fd);
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw Error("Cannot write " + path.string() + ": " + std::strerror(err));
  }
}

bool path_is_inside(const fs::path& base, const fs::path& path) {
  fs::path b = base.lexically_normal();
  fs::path p = path.lexically_normal();
  auto bi = b.begin(), pi = p.begin();
  for (; bi != b.end(); ++bi, ++pi) {
    if (bi->empty()) continue;  // trailing separator
    // Whole components are compared, so /a/bc is not inside /a/b, and /a/b/../c, normalised to
    // /a/c, fails at the third component.
    if (pi == p.end() || *bi != *pi) return false;
  }
  for (; pi != p.end(); ++pi) {
    if (!pi->empty() && *pi != ".") return true;
  }
  return false;
}

bool passes_through_symlink(const fs::path& base, const fs::path& rel) {
  fs::path cur = base;
  for (const auto& part : rel.lexically_normal()) {
    cur /= part;
    std::error_code ec;
    // symlink_status examines the link itself and not its target. A component that does not exist
    // is no link, and the walk goes on.
    if (fs::is_symlink(fs::symlink_status(cur, ec))) return true;
  }
  return false;
}

namespace {
// Lock files this thread holds: the holding descriptor and the nesting depth.
struct HeldLock {
  int fd;
  int depth;
};
thread_local std::map<std::string, HeldLock> held_locks;
}  // namespace

FileLock::FileLock(const fs::path& lock_path) {
  key_ = fs::absolute(lock_path).lexically_normal().string();
  // flock treats each open of a file as a separate holder, so a second open here would wait for
  // this very thread. The nested object keeps fd_ at -1 instead.
  if (auto it = held_locks.find(key_); it != held_locks.end()) {
    ++it->second.depth;
    return;
  }
  ensure_dir(lock_path.parent_path());
  fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw Error("Cannot open lock " + lock_path.string() + ": " + std::strerror(errno));
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      int err = errno;
      ::close(fd_);
      throw Error("Cannot lock " + lock_path.string() + ": " + std::strerror(err));
    }
  }
  // Recorded only once the lock is granted, so a constructor that throws leaves no entry behind.
  held_locks[key_] = {fd_, 1};
}

int FileLock::descriptor() const {
  if (fd_ >= 0) return fd_;
  auto it = held_locks.find(key_);
  return it == held_locks.end() ? -1 : it->second.fd;
}

FileLock::~FileLock() {
  if (fd_ < 0) {
    if (auto it = held_locks.find(key_); it != held_locks.end()) --it->second.depth;
    return;
  }
  held_locks.erase(key_);
  {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace zephol
