// desktop-shell: the ZEPHOL desktop application. Serves the interface on a loopback
// host, shows it in a native window (or the default browser), answers the interface's
// commands and keeps the engine as its child process.
//
//   desktop-shell [--no-window] [file.zepholpack | file.zepholinvite | file:URL ...]
//
// Prints "ZEPHOL_URL=<address>" on standard output once the host listens. A second
// start with the same data root hands its files to the running one and ends.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/instance_channel.h"
#include "app/pending_souls.h"
#include "cloud/workspace_client.h"
#include "connect/connector.h"
#include "host/http_host.h"
#include "host/window.h"
#include "sidecar/sidecar_state.h"
#include "util/fs.h"
#include "util/log.h"
#include "util/mutex.h"

namespace fs = std::filesystem;
using namespace zephol;
using namespace zephol::shell;

namespace {

constexpr const char* kVersion = "1.0.0";

fs::path data_root() {
  if (const char* dir = std::getenv("ZEPHOL_DIR"); dir && *dir) return dir;
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".zephol";
}

fs::path resource_dir() {
  if (const char* dir = std::getenv("ZEPHOL_RESOURCE_DIR"); dir && *dir) return dir;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot find the shell's own executable: " + ec.message());
  return self.parent_path();
}

int preferred_port(const fs::path& root) {
  auto text = read_file(root / "shell.port");
  if (!text) return 0;
  try {
    return std::stoi(*text);
  } catch (...) {
    return 0;
  }
}

struct Options {
  bool no_window = false;
  std::vector<std::string> files;
};

Options parse_args(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--no-window") {
      o.no_window = true;
    } else if (a == "--version") {
      std::printf("ZEPHOL %s\n", kVersion);
      std::exit(0);
    } else if (a == "--help" || a == "-h") {
      std::printf(
          "usage: desktop-shell [--no-window] [FILE.zepholpack | FILE.zepholinvite ...]\n"
          "  --no-window  serve the interface and print its address, open no window\n");
      std::exit(0);
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "desktop-shell: unknown option %s\n", a.c_str());
      std::exit(2);
    } else {
      o.files.push_back(a);
    }
  }
  return o;
}

// Ends the wait of main() on SIGINT/SIGTERM/SIGHUP when there is no window.
struct Quit {
  Mutex mu;
  std::condition_variable_any cv;
  bool requested GUARDED_BY(mu) = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options options = parse_args(argc, argv);
  const std::string cwd = fs::current_path().string();

  // Signals are taken by one thread with sigwait; every other thread inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  const fs::path root = data_root();
  std::error_code ec;
  if (!fs::exists(root, ec)) {
    try {
      ensure_dir(root, 0700);
    } catch (const std::exception& e) {
      log_line(std::string("cannot create the data folder: ") + e.what());
    }
  }
  const auto socket = instance_socket_path(root);
  if (socket) {
    std::vector<std::string> paths;
    for (const auto& f : options.files)
      if (auto p = local_path_from(f, cwd)) paths.push_back(*p);
    if (forward_to_running_instance(*socket, paths)) {
      log_line("ZEPHOL is already running; handed over " + std::to_string(paths.size()) +
               " file(s)");
      return 0;
    }
  }

  std::unique_ptr<Window> window = options.no_window ? nullptr : Window::create();

  PendingSouls souls;
  Connector connector(ConnectorEnv::from_process());
  CommandRouter router;
  HttpHost host(router);
  auto emit = [&host](const std::string& name, const json& payload) { host.emit(name, payload); };

  AppHandle app{resource_dir, emit};
  SidecarState sidecar(app);
  WorkspaceClient cloud(root / "shell-settings.json");
  AppServices services{&sidecar, &souls, &connector, &cloud};
  if (window)
    services.file_dialog = [w = window.get()](const ojson& args) { return w->file_dialog(args); };
  register_commands(router, services);

  try {
    host.start(preferred_port(root));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "desktop-shell: %s\n", e.what());
    return 1;
  }
  try {
    write_file_atomic(root / "shell.port", std::to_string(host.port()), 0600);
  } catch (const std::exception&) {
    // Only a convenience: the next start picks another port.
  }

  // Files named on the command line arrive before the interface exists.
  handle_opened_files(options.files, cwd, souls, /*interface_present=*/false, emit);

  std::unique_ptr<InstanceListener> listener;
  if (socket) {
    try {
      listener = std::make_unique<InstanceListener>(
          *socket, [&](const std::vector<std::string>& paths) {
            handle_opened_files(paths, cwd, souls, host.listener_count() > 0, emit);
            if (window) window->present();
          });
    } catch (const std::exception& e) {
      log_line(std::string("files opened by a second start will not reach this one: ") +
               e.what());
    }
  }

  std::printf("ZEPHOL_URL=%s\n", host.url().c_str());
  std::fflush(stdout);

  sidecar.prewarm();

  Quit quit;
  if (window) {
    // The window's loop takes the signals itself.
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    window->run(host.url(), host.origin());
    listener.reset();
    host.stop();
    return 0;
  }
  std::thread([&quit, signals] {
    int sig = 0;
    sigwait(&signals, &sig);
    MutexLock guard(quit.mu);
    quit.requested = true;
    quit.cv.notify_all();
  }).detach();

  if (!options.no_window && !open_with_default_handler(host.url()))
    log_line("open this address in a browser: " + host.url());
  {
    MutexLock guard(quit.mu);
    while (!quit.requested) quit.cv.wait(quit.mu);
  }

  listener.reset();
  host.stop();
  return 0;
}
