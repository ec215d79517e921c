/*
 * Loads an Ed25519 key for signing and makes one on first use. load_or_create prepares the
 * directory, writes a key if none exists, then reads the file back, so the identity is built from
 * what is on disk. The constructor derives the public key's hex form once and keeps it.
 */
#include "packs/signing_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/paths.h"
#include "util/error.h"
#include "util/fs.h"

namespace zephol {

SigningIdentity::SigningIdentity(crypto::Ed25519Key key) : key_(std::move(key)) {
  std::string raw = key_.public_key_raw();
  public_hex_ = crypto::to_hex(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
}

namespace {

// Writes a fresh key to a private temp file (0600 from creation), then links it into
// place. link() never replaces an existing file, so a concurrent creator wins cleanly.
void create_key_file(const std::filesystem::path& key_path) {
  std::string pem = crypto::Ed25519Key::generate().to_pem();
  std::filesystem::path tmp = key_path;
  tmp += ".new." + std::to_string(::getpid()) + "." + std::to_string(::gettid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw Error("Cannot create " + tmp.string() + ": " + std::strerror(errno));
  bool ok = ::write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
  // Syncing before link() means the final name is not given to a key whose bytes were not yet
  // flushed.
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    ::unlink(tmp.c_str());
    throw Error("Cannot write " + key_path.string());
  }
  int rc = ::link(tmp.c_str(), key_path.c_str());
  // Saved at once, because unlink() below may change errno.
  int err = errno;
  ::unlink(tmp.c_str());
  // EEXIST counts as success: the other creator's key stays, and load_or_create reads that one.
  if (rc != 0 && err != EEXIST)
    throw Error("Cannot create " + key_path.string() + ": " + std::strerror(err));
}

}  // namespace

SigningIdentity SigningIdentity::load_or_create(const std::filesystem::path& dir) {
  ensure_dir(dir, 0700);
  std::filesystem::path key_path = dir / "id_ed25519";
  if (!std::filesystem::exists(key_path)) create_key_file(key_path);
  auto pem = read_file(key_path);
  if (!pem) throw Error("Cannot read " + key_path.string());
  return SigningIdentity(crypto::Ed25519Key::from_pem(*pem));
}

SigningIdentity SigningIdentity::load_default() { return load_or_create(paths().identity_dir); }

}  // namespace zephol
