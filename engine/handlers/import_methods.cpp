// import.run: brings a memory from another tool into a space (engine/import).
#include "bridge/params.h"
#include "bridge/registry.h"
#include "handlers/space_context.h"
#include "import/import_run.h"
#include "util/log.h"

namespace zephol {

void register_import_methods(Registry& registry) {
  registry.add("import.run", [](const ojson& params) {
    ImportRequest request;
    request.path = param_string(params, "path");
    request.format = param_string_or(params, "format", "");
    request.dry_run = param_bool_or(params, "dry_run", false);
    request.progress = [](const std::string& line) { log_line("import: " + line); };
    // The space is passed as an opener, not as an open repository, so run_import decides when to
    // open it. The lambda borrows params by reference and must not be kept beyond this call.
    return run_import([&params] { return open_space(params); }, request);
  });
}

}  // namespace zephol
