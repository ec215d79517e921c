#include "util/config_file.h"

#include <sys/stat.h>

#include "util/fs.h"
#include "util/json.h"
#include "util/text.h"

namespace zephol::config_file {

namespace fs = std::filesystem;

ConfigText read_config(const fs::path& path) {
  ConfigText config;
  std::error_code ec;
  if (!fs::exists(path, ec)) return config;
  auto text = read_file(path);
  if (!text) {
    config.state = ConfigText::State::kUnreadable;
    return config;
  }
  config.text = std::move(*text);
  if (trim(config.text).empty())
    config.state = ConfigText::State::kEmpty;
  else
    // Checked without building the document: the callers parse it themselves.
    config.state = json_too_deep_at(config.text) == std::string::npos && json::accept(config.text)
                       ? ConfigText::State::kJson
                       : ConfigText::State::kNotJson;
  return config;
}

void rewrite_config(const fs::path& path, const std::string& text) {
  fs::path target = path;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) target = resolved;
  }
  if (fs::exists(target, ec)) {
    if (auto old = read_file(target)) {
      struct stat st;
      unsigned mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
      fs::path backup = target;
      backup += kBackupSuffix;
      write_file_atomic(backup, *old, mode);
    }
  }
  write_file_atomic(target, text, 0644, /*keep_mode=*/true);
}

}  // namespace zephol::config_file
