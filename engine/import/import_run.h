// import.run and `zephol-sidecar import`: reads a source in one of the known formats and
// writes it into a space (import_writer.h). Bad input fails with a message before anything
// is written.
#pragma once

#include <functional>
#include <string>

#include "core/memory_repository.h"
#include "import/import_model.h"
#include "import/import_writer.h"
#include "util/json.h"

namespace zephol {

struct ImportRequest {
  std::string path;
  std::string format;  // kFormatMcpMemory, kFormatMarkdownFolder, or empty: a folder is
                       // read as notes, a file as a memory file
  bool dry_run = false;
  ImportProgress progress;
};

// Reads the source; throws Error for a missing path, an unknown format or bad input.
ImportModel read_import_source(const std::string& path, const std::string& format);

// Reads the source, then opens the space, then writes (or, for a dry run, plans) the
// import; returns write_import's summary. Bad input fails before the space is opened.
ojson run_import(const std::function<MemoryRepository()>& open_space,
                 const ImportRequest& request);
ojson run_import(const MemoryRepository& repo, const ImportRequest& request);

// The summary as lines for a person: what was (or would be) added, cleaned and skipped.
std::string import_summary_text(const ojson& summary);

}  // namespace zephol
