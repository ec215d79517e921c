// Pack and invite files that the system asked us to open, and the logic that decides
// where each batch goes: into the pending list while no interface is there to receive
// it, and always out as the "soul-file" event. Thread-safe.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.h"
#include "util/mutex.h"

namespace zephol::shell {

class PendingSouls {
 public:
  void append(const std::vector<std::string>& paths) EXCLUDES(mu_);
  // Returns the whole list in arrival order and leaves it empty.
  std::vector<std::string> take() EXCLUDES(mu_);

 private:
  Mutex mu_;
  std::vector<std::string> paths_ GUARDED_BY(mu_);
};

// A local path from what the system handed us: a "file:" URL with no host or the host
// "localhost" (percent-decoded), or a plain path (made absolute against `cwd`).
// nullopt for anything else.
std::optional<std::string> local_path_from(std::string_view url_or_path, const std::string& cwd);

// The paths ending in ".zepholpack" or ".zepholinvite" (case-sensitive), in order.
std::vector<std::string> keep_soul_files(const std::vector<std::string>& paths);

// Handles a request to open files: keeps the pack and invite paths; when none is kept,
// does nothing; when no interface is listening yet, appends them to `souls`; in every
// case emits "soul-file" with them.
void handle_opened_files(const std::vector<std::string>& urls, const std::string& cwd,
                         PendingSouls& souls, bool interface_present,
                         const std::function<void(const std::string&, const json&)>& emit);

}  // namespace zephol::shell
