// The file handling shared by the engine's and the shell's AI tool connectors (their
// tables of tools differ on purpose; their files are treated alike): a strict read that
// tells plain JSON from anything it must not touch, and a rewrite that keeps a backup of
// the old content in "<file>.zephol-backup", keeps the file's permission bits, writes
// through a symbolic link to its target and replaces the file atomically.
// Stateless and thread-safe.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace zephol::config_file {

inline constexpr const char* kBackupSuffix = ".zephol-backup";
// Each run of a tool's own command line (`claude mcp ...`, `gemini mcp ...`).
inline constexpr std::chrono::seconds kCliTimeout{60};

struct ConfigText {
  enum class State {
    kMissing,     // no file: nothing to keep
    kEmpty,       // only white space: nothing to keep
    kJson,        // plain JSON (no comments)
    kNotJson,     // anything else: must be left as it is
    kUnreadable,  // content we cannot see is content we must not replace
  };
  State state = State::kMissing;
  std::string text;  // as read (kEmpty, kJson, kNotJson)
};

ConfigText read_config(const std::filesystem::path& path);

// Replaces the file's content (see above); a new file gets mode 0644. Throws Error.
void rewrite_config(const std::filesystem::path& path, const std::string& text);

}  // namespace zephol::config_file
