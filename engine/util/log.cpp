#include "util/log.h"

#include <cstdio>
#include <mutex>

namespace zephol {

void log_line(const std::string& message) {
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  std::string line = "[sidecar] " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zephol
