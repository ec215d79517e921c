#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

#include "host/window.h"
#include "util/process.h"

extern char** environ;

namespace zephol::shell {

bool open_with_default_handler(const std::string& url) {
  auto opener = find_program("xdg-open");
  if (!opener) return false;
  std::vector<char*> argv = {const_cast<char*>(opener->c_str()), const_cast<char*>(url.c_str()),
                             nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, opener->c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  // Reap it whenever it ends; some openers wait for the browser.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace zephol::shell
