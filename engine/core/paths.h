// Where the engine keeps its data. Every location is resolved once, on first use, from
// the environment (later changes of the environment have no effect). Thread-safe.
#pragma once

#include <filesystem>
#include <string>

namespace zephol {

struct Paths {
  std::filesystem::path data_root;       // ~/.zephol or $ZEPHOL_DIR
  std::filesystem::path repos_base;      // data_root/repos or $GIT_REPOS_PATH
  std::filesystem::path config_path;     // data_root/config.json
  std::filesystem::path trash_base;      // data_root/_trash or $ZEPHOL_TRASH_PATH
  std::filesystem::path index_dir;       // data_root/index
  std::filesystem::path semantic_model_file;  // data_root/semantic_model.txt
  std::filesystem::path packs_dir;       // data_root/packs
  std::filesystem::path home_zephol;     // ~/.zephol, whatever ZEPHOL_DIR says
  std::filesystem::path identity_dir;    // home_zephol/identity
  std::filesystem::path anthropic_key_file;  // home_zephol/anthropic_key
  std::filesystem::path pending_dir;     // home_zephol/pending
};

// The process-wide locations.
const Paths& paths();

// The path of the override document inside a space.
inline constexpr const char* kOverrideDocument = "_registry/edits.md";

// The retrieval index file of a space: index_dir / (id with "/" -> "__") + ".db".
std::filesystem::path index_file_for(const std::string& space_id);

// Creates the data root (mode 0700) when missing.
void ensure_data_root();

}  // namespace zephol
