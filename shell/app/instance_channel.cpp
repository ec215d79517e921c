/*
 * Carries file paths from a newly started shell to one already listening, over a Unix stream
 * socket. Both ends have to use the same socket path, which instance_socket_path derives from the
 * data root alone apart from its environment fallback. The sender connects, writes one JSON line
 * and waits for the reply; the listener serves one client at a time on its own thread and calls
 * the handler there.
 */
#include "app/instance_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "util/error.h"
#include "util/json.h"
#include "util/log.h"

namespace zephol::shell {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxMessage = 1 << 20;

bool fill_address(const fs::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  // The terminating NUL has to fit too: with the 108-byte sun_path of Linux, 107 characters pass
  // and 108 are refused.
  if (s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

void set_timeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool write_all(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    // A send may take only part of the data, so off advances by what was taken. MSG_NOSIGNAL turns
    // a vanished peer into an error return instead of a SIGPIPE that would end the process.
    ssize_t w = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    off += static_cast<size_t>(w);
  }
  return true;
}

std::string read_line(int fd) {
  std::string data;
  char buf[4096];
  while (data.size() < kMaxMessage) {
    ssize_t r = ::recv(fd, buf, sizeof buf, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    data.append(buf, static_cast<size_t>(r));
    if (data.find('\n') != std::string::npos) break;
  }
  // End of stream, a timeout or the size limit also lands here; without a line feed, find gives
  // npos and everything received so far is returned.
  return data.substr(0, data.find('\n'));
}

}  // namespace

std::optional<fs::path> instance_socket_path(const fs::path& data_root) {
  fs::path primary = data_root / "shell.sock";
  sockaddr_un addr;
  if (fill_address(primary, addr)) return primary;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::nullopt;
  // The hash gives each data root its own short name in the shared runtime folder, however long
  // the root's path is.
  fs::path fallback = fs::path(runtime) /
                      ("zephol-" + std::to_string(std::hash<std::string>{}(data_root.string())) +
                       ".sock");
  if (!fill_address(fallback, addr)) return std::nullopt;
  return fallback;
}

bool forward_to_running_instance(const fs::path& socket, const std::vector<std::string>& paths) {
  sockaddr_un addr;
  if (!fill_address(socket, addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  set_timeouts(fd, 10);
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    json message = {{"open", paths}};
    ok = write_all(fd, dump_compact(message) + "\n") && read_line(fd) == "ok";
  }
  ::close(fd);
  return ok;
}

InstanceListener::InstanceListener(fs::path socket, Handler handler)
    : socket_(std::move(socket)), handler_(std::move(handler)) {
  sockaddr_un addr;
  if (!fill_address(socket_, addr)) throw Error("socket path too long: " + socket_.string());
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw Error(std::string("socket: ") + std::strerror(errno));
  // A socket file left by a shell that ended without cleaning up: nobody answers on it.
  ::unlink(socket_.c_str());
  // bind creates the socket file under the current mask, so 0177 leaves mode 0600 from the first
  // moment. The mask belongs to the whole process and is put back at once.
  const mode_t old_mask = ::umask(0177);
  const int rc = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old_mask);
  if (rc != 0 || ::listen(fd_, 8) != 0) {
    // Taken before close, which may change errno.
    std::string why = std::strerror(errno);
    ::close(fd_);
    throw Error("cannot listen on " + socket_.string() + ": " + why);
  }
  // Started last, because run() uses the descriptor and the handler straight away.
  thread_ = std::thread([this] { run(); });
}

InstanceListener::~InstanceListener() {
  // Set before shutdown wakes the blocked accept4, so the loop ends. The descriptor is closed only
  // after the join, while no thread can still be using it.
  stopping_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  ::close(fd_);
  ::unlink(socket_.c_str());
}

void InstanceListener::run() {
  while (!stopping_) {
    int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      ::close(client);
      continue;
    }
    set_timeouts(client, 10);
    json message = parse_json_or_discarded<json>(read_line(client));
    std::vector<std::string> paths;
    if (message.is_object() && message.contains("open") && message["open"].is_array())
      for (const auto& p : message["open"])
        if (p.is_string()) paths.push_back(p.get<std::string>());
    // Acknowledges receipt, not success: the sender is released before the handler starts, and a
    // malformed message is answered the same way with an empty path list.
    write_all(client, "ok\n");
    ::close(client);
    try {
      handler_(paths);
    } catch (const std::exception& e) {
      log_line(std::string("opening forwarded files failed: ") + e.what());
    }
  }
}

}  // namespace zephol::shell
