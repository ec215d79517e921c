/*
 * Reads a pack file into memory and returns its bytes as base64 text. The name is checked first;
 * type and size are then taken from the open descriptor, so they describe the very file that is
 * read, even if the path is replaced meanwhile. A small owner type closes the descriptor on return
 * and on throw.
 */
#include "app/read_pack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/commands.h"

namespace zephol::shell {

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The cast to uint8_t comes first because a plain char may be negative, and its sign would
    // spread over the other bits.
    uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                 uint8_t(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==".
  if (rest > 0) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

namespace {

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string read_pack_b64(const std::string& path) {
  static const std::string kSuffix = ".zepholpack";
  if (path.size() < kSuffix.size() ||
      path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    throw CommandError("not a .zepholpack");

  // O_NOFOLLOW refuses a symbolic link; O_NONBLOCK keeps a named pipe from hanging us
  // before fstat tells us what it is.
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
  if (file.fd < 0) {
    if (errno == ELOOP) throw CommandError("not a regular file: " + path);
    throw CommandError(std::strerror(errno));
  }
  struct stat st;
  if (::fstat(file.fd, &st) != 0) throw CommandError(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw CommandError("not a regular file: " + path);
  if (static_cast<uint64_t>(st.st_size) > kPackUploadCap)
    throw CommandError("pack exceeds the 25MB upload cap");

  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  while (true) {
    ssize_t r = ::read(file.fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw CommandError(std::strerror(errno));
    }
    if (r == 0) break;
    data.append(buf, static_cast<size_t>(r));
    // Counted again because the file can grow after fstat; exactly 25 MiB still passes.
    if (data.size() > kPackUploadCap) throw CommandError("pack exceeds the 25MB upload cap");
  }
  return base64_encode(data);
}

}  // namespace zephol::shell
