// One running shell per data root: a second start hands the files it was asked to open
// to the running one over a Unix socket ("shell.sock" in the data root) and ends.
// Only processes of the same user are listened to (peer credentials), and the socket
// is private to the user (mode 0600).
//
// Wire format: one JSON line {"open": [path, ...]} from the new start, one line "ok"
// back.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zephol::shell {

// Where the socket of the shell using `data_root` lives; nullopt when no usable path
// exists (too long for a socket address and no private runtime folder).
std::optional<std::filesystem::path> instance_socket_path(const std::filesystem::path& data_root);

// True when a running instance accepted the paths.
bool forward_to_running_instance(const std::filesystem::path& socket,
                                 const std::vector<std::string>& paths);

// Accepts forwarded file lists on a background thread until destroyed.
class InstanceListener {
 public:
  using Handler = std::function<void(const std::vector<std::string>& paths)>;
  // Throws zephol::Error when the socket cannot be bound.
  InstanceListener(std::filesystem::path socket, Handler handler);
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

 private:
  void run();
  std::filesystem::path socket_;
  Handler handler_;
  int fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace zephol::shell
