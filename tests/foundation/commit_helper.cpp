// Test helper: appends `count` lines tagged `tag` to journal.md of a space, one
// write-then-commit per line under the space's write lock, and records one remote per
// line in the settings. Usage: foundation_commit_helper <space id> <tag> <count>
// (data root from ZEPHOL_DIR).
#include <iostream>
#include <string>

#include "core/config.h"
#include "core/memory_repository.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: foundation_commit_helper <space id> <tag> <count>\n";
    return 2;
  }
  try {
    zephol::MemoryRepository repo = zephol::MemoryRepository::open(argv[1]);
    std::string tag = argv[2];
    int count = std::stoi(argv[3]);
    for (int i = 0; i < count; ++i) {
      std::string line = tag + "-" + std::to_string(i);
      {
        zephol::SpaceWriteLock lock(repo);
        std::string text = repo.read("journal.md").value_or("");
        repo.write("journal.md", text + line + "\n");
        repo.commit("append " + line, {{"ZCP-Type", "note"}});
      }
      zephol::set_remote(line, "file:///remotes/" + line);
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
