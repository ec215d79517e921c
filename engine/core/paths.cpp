/*
 * Builds the engine's set of file locations from the environment and the user's home folder. The
 * first call of paths() runs resolve(), and the index and data root functions read that same
 * result. Variables must therefore be set before anything calls these functions.
 */
#include "core/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "util/fs.h"
#include "util/text.h"

namespace zephol {

namespace {
std::filesystem::path home_dir() {
  // An empty HOME counts as unset, since ".zephol" would otherwise become relative to the working
  // directory.
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

Paths resolve() {
  Paths p;
  p.home_zephol = home_dir() / ".zephol";
  std::string dir = env_or_empty("ZEPHOL_DIR");
  // With ZEPHOL_DIR=/srv/z and GIT_REPOS_PATH unset, repos_base is /srv/z/repos, while
  // identity_dir stays under the home folder.
  p.data_root = dir.empty() ? p.home_zephol : std::filesystem::path(dir);
  std::string repos = env_or_empty("GIT_REPOS_PATH");
  p.repos_base = repos.empty() ? p.data_root / "repos" : std::filesystem::path(repos);
  p.config_path = p.data_root / "config.json";
  std::string trash = env_or_empty("ZEPHOL_TRASH_PATH");
  p.trash_base = trash.empty() ? p.data_root / "_trash" : std::filesystem::path(trash);
  p.index_dir = p.data_root / "index";
  p.semantic_model_file = p.data_root / "semantic_model.txt";
  p.packs_dir = p.data_root / "packs";
  p.identity_dir = p.home_zephol / "identity";
  p.anthropic_key_file = p.home_zephol / "anthropic_key";
  p.pending_dir = p.home_zephol / "pending";
  return p;
}
}  // namespace

const Paths& paths() {
  static const Paths p = resolve();
  return p;
}

std::filesystem::path index_file_for(const std::string& space_id) {
  return paths().index_dir / (replace_all(space_id, "/", "__") + ".db");
}

void ensure_data_root() { ensure_dir(paths().data_root, 0700); }

}  // namespace zephol
