// Writes an ImportModel into a space through the engine's commit path: each entity's block
// is composed by compose_commit (the structured-commit composer), relations follow as
// relation lines, and every batch of up to 1,000 entities is one commit of ZCP-Type
// "import" whose body is the ZMD it added and whose ZCP-Source names the source.
//
// Where things go (seed documents, merged before every inbox and the override document,
// so anything the user writes wins over an imported value):
//   memory file:   imported/<source>/part-NNNN.md, one new document per commit, holding
//                  only what the space does not know yet (entities, types, observations,
//                  relations compared with the space's merged graph). An entity's
//                  observations become its "note" field, joined by "; ": a field is what
//                  the entity page, find's full-text index and the AI tools' recall show
//                  (prose belongs to a document, not to an entity, and is shown nowhere),
//                  and "note" is the free-text field every reader shows. A later run that
//                  brings new observations writes the note again with them appended.
//   markdown:      imported/<source>/<the note's path>.md, one document per note, rewritten
//                  only when the note changed.
// So a second run of the same source writes and commits nothing.
//
// Holds the space's write lock from reading the space to the last commit. A dry run
// reads the same way and writes nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/memory_repository.h"
#include "import/import_model.h"
#include "util/json.h"

namespace zephol {

using ImportProgress = std::function<void(const std::string& line)>;

struct ImportOptions {
  bool dry_run = false;
  size_t batch_size = 1000;  // entities (memory file) or notes per commit
  std::string source_key;    // stable identity of the source (its absolute path)
  ImportProgress progress;   // may be empty
};

// The summary: counts, the documents and commits written (or that a dry run would write),
// the names that were cleaned and what was skipped.
ojson write_import(const MemoryRepository& repo, const ImportModel& model,
                   const ImportOptions& options);

}  // namespace zephol
