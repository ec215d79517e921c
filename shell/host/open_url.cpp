#include <sys/wait.h>

#include <thread>
#include <vector>

#include "host/window.h"
#include "util/process.h"

namespace zephol::shell {

bool open_with_default_handler(const std::string& url) {
  auto opener = find_program("xdg-open");
  if (!opener) return false;
  SpawnOptions inherit;
  inherit.pipes = false;
  SpawnResult started = spawn_process({*opener, url}, inherit);
  if (started.error != 0) return false;
  const pid_t pid = started.process.pid;
  // Reap it whenever it ends; some openers wait for the browser.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace zephol::shell
