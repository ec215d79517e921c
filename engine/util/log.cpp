/*
 * Writes each message to standard error as one prefixed line, flushed under a mutex all callers
 * share.
 */
#include "util/log.h"

#include <cstdio>

#include "util/mutex.h"

namespace zephol {

void log_line(const std::string& message) {
  static Mutex mu;  // keeps each line whole
  MutexLock lock(mu);
  std::string line = "[sidecar] " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zephol
