/*
 * Runs the init and import jobs and turns their outcome into printed text and an exit status. Init
 * goes through the method registry, while import calls the import code directly. Both catch
 * standard exceptions at the top, so a failure becomes one line on err and status 1.
 */
#include "cli/cli_commands.h"

#include "core/config.h"
#include "core/memory_repository.h"
#include "import/import_run.h"
#include "util/error.h"
#include "util/text.h"

namespace zephol {

int run_init_command(const Registry& registry, std::ostream& out, std::ostream& err) {
  try {
    ojson r = registry.dispatch("space.bootstrap_identity", ojson::object());
    const std::string id = r.value("space_id", std::string());
    out << (r.value("created", false) ? "Created your identity space " : "Your identity space ")
        << id << (r.value("created", false) ? "" : " was already there")
        << " (" << r.value("path", std::string()) << "); it is the active space now.\n";
    return 0;
  } catch (const std::exception& e) {
    err << "init failed: " << e.what() << "\n";
    return 1;
  }
}

int run_import_command(const CommandLine& command, std::ostream& out, std::ostream& err) {
  try {
    // Handed to run_import as a function, so the space is looked up and opened only when that
    // calls it. A space named on the command line comes before the active one, and blanks alone
    // count as none.
    auto open_space = [&command] {
      std::string space_id = trim(command.space_id);
      if (space_id.empty()) space_id = get_active_space();
      if (space_id.empty()) throw Error("No active space. Run 'zephol init' first.");
      return MemoryRepository::open(space_id);
    };
    ImportRequest request;
    request.path = command.path;
    request.format = command.format;
    request.dry_run = command.dry_run;
    // std::endl flushes after each line, so progress shows while the import is running.
    request.progress = [&err](const std::string& line) { err << "import: " << line << std::endl; };
    ojson summary = run_import(open_space, request);
    out << import_summary_text(summary);
    return 0;
  } catch (const std::exception& e) {
    err << "import failed: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace zephol
