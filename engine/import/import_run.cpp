/*
 * Runs an import from path to summary: the source is read into an ImportModel, the space is
 * opened, and write_import plans and commits. The reader is picked by the format name or, when
 * that is empty, by whether the path is a folder. import_summary_text works from the returned JSON
 * alone, with a default for each missing key, and words its lines differently for a dry run.
 */
#include "import/import_run.h"

#include <filesystem>

#include "import/markdown_folder_reader.h"
#include "import/mcp_memory_reader.h"
#include "util/error.h"
#include "util/text.h"

namespace zephol {

namespace fs = std::filesystem;

ImportModel read_import_source(const std::string& path, const std::string& format) {
  if (trim(path).empty()) throw Error("path is required");
  std::error_code ec;
  // The error_code overload makes a failed lookup count as a missing path instead of throwing a
  // filesystem exception with another message.
  if (!fs::exists(path, ec))
    throw Error("No such file or folder: " + path + ". Nothing was imported.");
  std::string f = trim(format);
  if (f.empty()) f = fs::is_directory(path, ec) ? kFormatMarkdownFolder : kFormatMcpMemory;
  if (f == kFormatMcpMemory) return read_mcp_memory_file(path);
  if (f == kFormatMarkdownFolder) return read_markdown_folder(path);
  throw Error("Unknown import format '" + f + "': use " + kFormatMcpMemory + " or " +
              kFormatMarkdownFolder + ".");
}

ojson run_import(const std::function<MemoryRepository()>& open_space,
                 const ImportRequest& request) {
  // Reading comes first, so a source that fails to parse throws before open_space is called.
  ImportModel model = read_import_source(request.path, request.format);
  MemoryRepository repo = open_space();
  ImportOptions options;
  options.dry_run = request.dry_run;
  options.progress = request.progress;
  std::error_code ec;
  // The resolved absolute path feeds the hash in the import's folder name. "notes" and "./notes"
  // must give the same key, or a second run would look in another folder and write the notes
  // again.
  fs::path absolute = fs::weakly_canonical(fs::absolute(request.path, ec), ec);
  options.source_key = absolute.string();
  return write_import(repo, model, options);
}

ojson run_import(const MemoryRepository& repo, const ImportRequest& request) {
  // The callback hands back a copy of the repository and is called before this returns, so
  // capturing by reference is enough.
  return run_import([&repo] { return repo; }, request);
}

namespace {

std::string count_of(const ojson& summary, const char* key) {
  return std::to_string(summary.value(key, static_cast<size_t>(0)));
}

}  // namespace

std::string import_summary_text(const ojson& s) {
  const bool dry = s.value("dry_run", false);
  std::string out;
  out += std::string(dry ? "Dry run, nothing was written. " : "") + "Import of " +
         s.value("source", std::string()) + " (" + s.value("format", std::string()) +
         ") into " + s.value("space_id", std::string()) + ":\n";
  out += "  read:       " + count_of(s, "records") + " records, " + count_of(s, "entities") +
         " entities, " + count_of(s, "relations") + " relations\n";
  out += std::string("  ") + (dry ? "would add:  " : "added:      ") + count_of(s, "new_entities") +
         " new entities, " + count_of(s, "updated_entities") + " with new facts, " +
         count_of(s, "new_relations") + " relations\n";
  out += "  unchanged:  " + count_of(s, "unchanged_entities") + " entities already in the space\n";
  out += std::string("  ") + (dry ? "would make: " : "commits:    ") + count_of(s, "commit_count") +
         " commit(s), " + std::to_string(s.value("documents", ojson::array()).size()) +
         " document(s)\n";
  if (s.value("duplicates_merged", 0) > 0)
    out += "  merged:     " + count_of(s, "duplicates_merged") + " duplicate records\n";
  if (s.value("relations_to_missing", 0) > 0)
    out += "  note:       " + count_of(s, "relations_to_missing") +
           " relations point at names the source does not define (kept as bare entities)\n";
  const ojson cleaned = s.value("cleaned_names", ojson::array());
  if (!cleaned.empty()) {
    out += "  cleaned:    " + std::to_string(cleaned.size()) + " names that would break a document:\n";
    size_t shown = 0;
    for (const ojson& c : cleaned) {
      // The list stops after twenty names: with 23 cleaned names, the 21st pass prints "... and 3
      // more" and ends the loop.
      if (shown++ == 20) {
        out += "              ... and " + std::to_string(cleaned.size() - 20) + " more\n";
        break;
      }
      std::string from = c.value("from", std::string());
      // The original name may hold line breaks or tabs, which would break the one-line layout.
      for (char& ch : from)
        if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
      out += "              \"" + from + "\" -> \"" + c.value("to", std::string()) + "\"\n";
    }
  }
  const ojson skipped = s.value("skipped", ojson::object());
  for (const auto& [reason, n] : skipped.items())
    out += "  skipped:    " + std::to_string(n.get<size_t>()) + " " + reason + "\n";
  return out;
}

}  // namespace zephol
