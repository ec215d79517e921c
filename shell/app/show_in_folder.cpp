#include "app/show_in_folder.h"

#include <gio/gio.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "util/process.h"


namespace zephol::shell {
namespace {

namespace fs = std::filesystem;

// Asks the file manager on the session bus; false when none answers. `method` is
// "ShowItems" (selects the items in their folder) or "ShowFolders".
bool ask_file_manager(const char* method, const fs::path& target) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    if (error) g_error_free(error);
    return false;
  }
  gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  if (!uri) {
    g_object_unref(bus);
    return false;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri);
  g_free(uri);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", method, g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    if (error) g_error_free(error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

// Starts xdg-open on the folder and waits a short while for its verdict.
void open_with_xdg_open(const fs::path& folder, std::chrono::milliseconds grace) {
  auto opener = find_program("xdg-open");
  if (!opener) throw CommandError("No file manager could be started: xdg-open is not installed");
  SpawnOptions inherit;
  inherit.pipes = false;
  SpawnResult started = spawn_process({*opener, folder.string()}, inherit);
  if (started.error != 0)
    throw CommandError(std::string("No file manager could be started: ") + std::strerror(started.error));
  const pid_t pid = started.process.pid;
  // A process descriptor lets us wait for the end with a time limit, without polling.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool ended = false;  // unknown counts as started: never block on a lingering opener
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    int r;
    do r = ::poll(&p, 1, static_cast<int>(grace.count()));
    while (r < 0 && errno == EINTR);
    ended = r > 0;
    ::close(pidfd);
  }
  if (!ended) {
    std::thread([pid] {
      int status = 0;
      ::waitpid(pid, &status, 0);
    }).detach();
    return;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw CommandError("No file manager could be started (xdg-open ended with code " +
                       std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
}

}  // namespace

void show_in_folder(const std::string& path, std::chrono::milliseconds opener_grace) {
  if (path.empty()) throw CommandError("No such file or folder: (empty path)");
  std::error_code ec;
  fs::path target = fs::absolute(path, ec).lexically_normal();
  if (ec || !fs::exists(target, ec)) throw CommandError("No such file or folder: " + path);
  if (!target.has_filename() && target != target.root_path())
    target = target.parent_path();  // "…/folder/" names the folder
  const bool folder = fs::is_directory(target, ec);
  if (ask_file_manager(folder ? "ShowFolders" : "ShowItems", target)) return;
  open_with_xdg_open(folder ? target : target.parent_path(), opener_grace);
}

}  // namespace zephol::shell
