/*
 * Turns an ImportModel into documents of a space in two stages: it plans every document in memory,
 * then commits the plan in batches. write_import picks the planner by format: memory files are
 * compared entity by entity with the merged graph and yield only additions, while notes are
 * rendered whole and compared with the document at their path. The planners throw on a block that
 * breaks the commit limits, and since planning ends before the first commit, the space is then
 * untouched. The lock spans both stages because the plan depends on what was read.
 */
#include "import/import_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "core/head_documents.h"
#include "core/paths.h"
#include "util/error.h"
#include "util/text.h"
#include "writing/text_guard.h"
#include "zmd/compose.h"
#include "zmd/graph.h"
#include "zmd/parser.h"

namespace zephol {

namespace {

namespace fs = std::filesystem;

// One document the import writes, with the ZMD it adds (the commit body).
struct PlannedDocument {
  std::string path;
  std::string text;
  // Differs from text for memory files: the blocks alone, without the heading that opens the
  // document.
  std::string added_zmd;
  // Decides how documents are grouped into commits, so it has to match the number of blocks in
  // text.
  size_t entities = 0;
  size_t relations = 0;
};

struct Counts {
  size_t new_entities = 0, updated_entities = 0, unchanged_entities = 0, new_relations = 0;
};

// ---- what the space already knows ------------------------------------------------------

struct KnownEntity {
  std::string type;
  std::unordered_map<std::string, std::string> fields;
};

struct KnownGraph {
  std::unordered_map<std::string, KnownEntity> entities;  // by id
  std::unordered_set<std::string> edges;                   // edge_key()
};

// Identifies a relation regardless of spelling: ends are compared by id and the label without case
// or outer spaces, so "Links To" and "links to " give one key. The order of the ends matters, so A
// to B and B to A stay distinct. Graph edges and imported edges must both go through here, or
// known relations would be written again.
std::string edge_key(const std::string& source, const std::string& target,
                     const std::string& label) {
  return entity_id(source) + '\n' + entity_id(target) + '\n' + lower_unicode(trim(label));
}

// The space's head documents merged in layer order, as the retriever sees them.
KnownGraph known_graph(const MemoryRepository& repo) {
  std::vector<ZMDDocument> parsed;
  for (const std::string& text : ordered_head_texts(repo)) parsed.push_back(parse_zmd(text));
  ZMDDocument merged = merge_documents(std::move(parsed));
  KnownGraph known;
  for (const auto& [key, e] : merged.entities) {
    // Keyed by e.id() because plan_memory_file looks entities up by entity_id(name); the two must
    // give the same string for an entity to count as known.
    KnownEntity& k = known.entities[e.id()];
    k.type = e.type;
    for (const auto& [name, value] : e.fields) k.fields[name] = value;
  }
  for (const ZMDEdge& edge : merged.edges)
    known.edges.insert(edge_key(edge.source, edge.target, edge.label));
  return known;
}

// ---- observations ------------------------------------------------------------------------

constexpr const char* kNoteField = "note";
// Used both to join observations and to find them again in note_holds. With another separator,
// notes already stored would no longer split at the same places and their observations would be
// appended a second time.
constexpr const char* kNoteSeparator = "; ";

// True when the note already lists the observation as one of its items.
bool note_holds(const std::string& note, const std::string& observation) {
  // A match has to end at separators or at the ends of the note, so part of an item does not
  // count. In "likes tea; plays chess", "likes tea" matches as the start and "plays chess" as the
  // end, but "tea" is not held.
  if (note == observation) return true;
  const std::string sep = kNoteSeparator;
  auto ends_with = [&](const std::string& tail) {
    // The size test comes first because the unsigned subtraction would wrap for a tail longer than
    // the note.
    return note.size() >= tail.size() && note.compare(note.size() - tail.size(), tail.size(), tail) == 0;
  };
  return note.rfind(observation + sep, 0) == 0 || ends_with(sep + observation) ||
         note.find(sep + observation + sep) != std::string::npos;
}

// ---- composing ---------------------------------------------------------------------------

std::string relation_line(const std::string& source, const ImportEdge& edge) {
  // With label "knows" the line reads [[Ada]] →(knows) [[Bob]]; an empty label gives the plain
  // arrow, without empty parentheses.
  std::string arrow = edge.label.empty() ? " → " : " →(" + edge.label + ") ";
  return "[[" + source + "]]" + arrow + "[[" + edge.target + "]]\n";
}

// The entity's block through the structured-commit composer, then its relation lines.
std::string entity_block(const std::string& name, const std::string& type, const ojson& fields,
                         const std::vector<ImportEdge>& edges) {
  std::string block = compose_commit(entity_draft(name, type, fields));
  for (const ImportEdge& edge : edges) block += relation_line(name, edge);
  return block;
}

// Each entity's block holds to the limits of every other write (a batch of them, one
// commit, may be larger); one that does not stops the import before anything is written.
void check_entity_block(const ImportModel& model, const std::string& name,
                        const std::string& block) {
  try {
    require_commit_body(block);
  } catch (const std::exception& e) {
    throw Error(model.source_name + ", entity '" + name + "': " + e.what() +
                ". Nothing was imported.");
  }
}

// ---- where imported documents live ----------------------------------------------------------

uint64_t fnv1a(std::string_view s) {
  // Folder names of earlier imports depend on this result. A change to either constant, or to the
  // order of xor and multiply, would send the next run of a source to a new folder, where its
  // notes would all count as new.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// "imported/<source name>-<8 hex of its path>": two sources of the same name stay apart.
std::string source_folder(const ImportModel& model, const std::string& source_key) {
  std::string slug;
  for (char c : model.source_name) {
    // Anything else becomes "_", one for each byte, so "My notes" gives "My_notes" and a two-byte
    // UTF-8 letter gives two underscores. The cast keeps bytes above 0x7f from reaching isalnum as
    // negative values.
    bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    slug.push_back(ok ? c : '_');
  }
  while (!slug.empty() && slug[0] == '.') slug.erase(0, 1);
  if (slug.empty()) slug = "source";
  char hex[9];
  // The cast keeps the low 32 bits of the hash, which fill exactly eight hex digits plus the
  // terminator. Without a source key the name is hashed, so sources that share a name then share a
  // folder.
  std::snprintf(hex, sizeof hex, "%08x",
                static_cast<unsigned>(fnv1a(source_key.empty() ? model.source_name : source_key)));
  return "imported/" + slug + "-" + hex;
}

// The number after the highest "part-NNNN.md" already in the folder.
int next_part_number(const MemoryRepository& repo, const std::string& folder) {
  int highest = 0;
  std::error_code ec;
  // A folder that does not exist yet sets ec, the loop is skipped and numbering starts at 1.
  for (fs::directory_iterator it(repo.dir() / folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    int n = 0;
    // The number is read as an integer, so zero padding does not matter: "part-0007.md" gives 7
    // and the next document is part 8.
    if (std::sscanf(name.c_str(), "part-%d.md", &n) == 1) highest = std::max(highest, n);
  }
  return highest + 1;
}

std::string part_path(const std::string& folder, int n) {
  char buf[32];
  // Four digits are a minimum, not a limit: 7 gives "/part-0007.md" and 12345 gives
  // "/part-12345.md".
  std::snprintf(buf, sizeof buf, "/part-%04d.md", n);
  return folder + buf;
}

// ---- planning ---------------------------------------------------------------------------------

std::vector<PlannedDocument> plan_memory_file(const MemoryRepository& repo,
                                              const ImportModel& model,
                                              const ImportOptions& options, Counts& counts) {
  KnownGraph known = known_graph(repo);
  std::string folder = source_folder(model, options.source_key);
  int part = next_part_number(repo, folder);
  std::vector<PlannedDocument> docs;
  const std::string heading = "# Imported from " + model.source_name + "\n";

  for (const ImportEntity& e : model.entities) {
    auto it = known.entities.find(entity_id(e.name));
    const KnownEntity* old = it == known.entities.end() ? nullptr : &it->second;
    // Left empty when the import has no type or the space already has the same one, so that the
    // block then states no type. A known "person" imported as "person" gives "", imported as
    // "developer" it gives "developer".
    std::string type = (!e.type.empty() && (!old || old->type != e.type)) ? e.type : "";
    ojson fields = ojson::object();
    const std::string old_note = old && old->fields.count(kNoteField) ? old->fields.at(kNoteField) : "";
    std::vector<std::string> fresh;
    for (const std::string& observation : e.observations)
      if (!note_holds(old_note, observation)) fresh.push_back(observation);
    // The field is written as a whole, so the old note has to be carried along: "likes tea" with
    // the new observation "plays chess" becomes "likes tea; plays chess". A blank old note is
    // dropped, which avoids a leading separator.
    if (!fresh.empty())
      fields[kNoteField] = (trim(old_note).empty() ? "" : old_note + kNoteSeparator) +
                           join(fresh, kNoteSeparator);
    std::vector<ImportEdge> edges;
    for (const ImportEdge& edge : e.edges)
      if (!known.edges.count(edge_key(e.name, edge.target, edge.label))) edges.push_back(edge);
    // Only a known entity can be unchanged; a new one is written even with no type, note or
    // relations, so that its name enters the space. This test has to precede the opening of a
    // document below, or a run with nothing to add would still create one holding just a heading.
    if (old && type.empty() && fields.empty() && edges.empty()) {
      ++counts.unchanged_entities;
      continue;
    }
    ++(old ? counts.updated_entities : counts.new_entities);
    counts.new_relations += edges.size();

    // A document is filled up to the batch size before the next one opens, so batches_of later
    // gives each its own commit. With a size of 1000, 2,500 changed entities make documents of
    // 1000, 1000 and 500.
    if (docs.empty() || docs.back().entities >= options.batch_size) {
      docs.push_back({part_path(folder, part++), heading, "", 0, 0});
    }
    PlannedDocument& doc = docs.back();
    std::string block = entity_block(e.name, type, fields, edges);
    check_entity_block(model, e.name, block);
    doc.text += "\n" + block;
    doc.added_zmd += (doc.added_zmd.empty() ? "" : "\n") + block;
    ++doc.entities;
    doc.relations += edges.size();
  }
  return docs;
}

// Plans one document per note. Unlike the memory file planner it does not consult the merged
// graph: the full text is rendered and the stored document is replaced when the two differ.
std::vector<PlannedDocument> plan_notes(const MemoryRepository& repo, const ImportModel& model,
                                        const ImportOptions& options, Counts& counts) {
  std::string folder = source_folder(model, options.source_key);
  std::vector<PlannedDocument> docs;
  for (const ImportEntity& e : model.entities) {
    ojson fields = ojson::object();
    for (const auto& [key, value] : e.fields) fields[key] = value;
    std::string text = entity_block(e.name, e.type, fields, e.edges);
    std::string body = trim(e.body);
    if (!body.empty()) text += "\n" + body + "\n";
    // Runs on block and prose together, and before the comparison with the stored document, so an
    // oversized note stops the import even if it has not changed.
    check_entity_block(model, e.name, text);
    // Only ".md" files are documents of a space.
    fs::path rel(e.document);
    std::string path = folder + "/" + rel.replace_extension(".md").generic_string();
    std::optional<std::string> existing = repo.read(path);
    // An exact comparison of the text, so a change in how blocks are composed makes every affected
    // note count as updated on the next run.
    if (existing && *existing == text) {
      ++counts.unchanged_entities;
      continue;
    }
    ++(existing ? counts.updated_entities : counts.new_entities);
    counts.new_relations += e.edges.size();
    docs.push_back({path, text, text, 1, e.edges.size()});
  }
  return docs;
}

// ---- committing ---------------------------------------------------------------------------

std::string one_line(std::string s) {
  // Keeps a line break in a source name from splitting the commit subject or header it is put
  // into. The cast matters where char is signed: UTF-8 bytes would otherwise be negative and be
  // replaced as well.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return s;
}

// Points into the planned documents, so that vector must outlive the batches and must not grow or
// move its elements while they are in use.
struct Batch {
  std::vector<const PlannedDocument*> docs;
  size_t entities = 0;
  size_t relations = 0;
};

// Groups documents in their given order and never splits one. Three notes with a batch size of 2
// give batches of 2 and 1; a document larger than the batch size gets a batch to itself.
std::vector<Batch> batches_of(const std::vector<PlannedDocument>& docs, size_t batch_size) {
  std::vector<Batch> batches;
  for (const PlannedDocument& doc : docs) {
    if (batches.empty() || batches.back().entities + doc.entities > batch_size) batches.emplace_back();
    batches.back().docs.push_back(&doc);
    batches.back().entities += doc.entities;
    batches.back().relations += doc.relations;
  }
  return batches;
}

std::string with_thousands(size_t n) {
  std::string s = std::to_string(n);
  // Inserts from the right so that positions further left stay valid: "1234567" becomes "1234,567"
  // and then "1,234,567".
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
  return s;
}

}  // namespace

ojson write_import(const MemoryRepository& repo, const ImportModel& model,
                   const ImportOptions& options) {
  auto progress = [&](const std::string& line) {
    // Calling an empty std::function throws, and the callback is optional.
    if (options.progress) options.progress(line);
  };
  ImportOptions opts = options;
  // From here on opts has to be used rather than options: a batch size of 0 would put every entity
  // in its own document.
  if (opts.batch_size == 0) opts.batch_size = 1000;
  progress("read " + with_thousands(model.records) + " " +
           (model.format == kFormatMarkdownFolder ? "notes" : "records") + ": " +
           with_thousands(model.entities.size()) + " entities, " +
           with_thousands(model.relations) + " relations");

  // Readers of a space take no lock, but the plan must not go stale before it is written.
  std::optional<SpaceWriteLock> lock;
  if (!opts.dry_run) lock.emplace(repo);
  Counts counts;
  std::vector<PlannedDocument> docs = model.format == kFormatMarkdownFolder
                                          ? plan_notes(repo, model, opts, counts)
                                          : plan_memory_file(repo, model, opts, counts);
  std::vector<Batch> batches = batches_of(docs, opts.batch_size);

  ojson commits = ojson::array();
  if (!opts.dry_run) {
    size_t done = 0, total = 0;
    // Counts entities to be written, not those in the model, so the progress lines end at "n of n"
    // even when many are unchanged.
    for (const Batch& b : batches) total += b.entities;
    const std::string source = one_line(model.format + ": " + model.source_name);
    for (size_t i = 0; i < batches.size(); ++i) {
      const Batch& batch = batches[i];
      std::string body;
      std::vector<std::pair<std::string, std::string>> files;
      for (const PlannedDocument* doc : batch.docs) {
        files.emplace_back(doc->path, doc->text);
        body += (body.empty() ? "" : "\n") + doc->added_zmd;
      }
      ZcpHeaders headers = {{"ZCP-Type", "import"}, {"ZCP-Source", source}};
      std::string subject = "import: " + with_thousands(batch.entities) + " entities from " +
                            one_line(model.source_name);
      if (batches.size() > 1) {
        std::string part = std::to_string(i + 1) + "/" + std::to_string(batches.size());
        headers.emplace_back("ZCP-Part", part);
        // Shortens the subject first so that the part number survives the 72 character limit
        // below: "2/3" leaves 66 characters, and the space, parentheses and number add 6.
        subject = first_chars(subject, 72 - part.size() - 3) + " (" + part + ")";
      }
      std::string sha = repo.write_and_commit(files, first_chars(subject, 72), headers, body);
      commits.push_back(sha);
      done += batch.entities;
      progress("committed " + sha + ": " + with_thousands(done) + " of " +
               with_thousands(total) + " entities");
    }
  }

  ojson out;
  out["space_id"] = repo.space_id();
  out["format"] = model.format;
  out["source"] = model.source_name;
  out["dry_run"] = opts.dry_run;
  out["records"] = model.records;
  out["entities"] = model.entities.size();
  out["relations"] = model.relations;
  // Both planners raise exactly one of the three entity counts per entity, so these add up to
  // "entities".
  out["new_entities"] = counts.new_entities;
  out["updated_entities"] = counts.updated_entities;
  out["unchanged_entities"] = counts.unchanged_entities;
  out["new_relations"] = counts.new_relations;
  out["duplicates_merged"] = model.duplicates_merged;
  out["relations_to_missing"] = model.relations_to_missing;
  ojson written = ojson::array();
  // Filled from the plan, so a dry run lists the same paths while "commits" stays empty.
  for (const PlannedDocument& doc : docs) written.push_back(doc.path);
  out["documents"] = written;
  out["commit_count"] = batches.size();  // made, or that a dry run would make
  out["commits"] = commits;
  ojson cleaned = ojson::array();
  for (const CleanedName& c : model.cleaned_names)
    cleaned.push_back({{"from", c.original}, {"to", c.cleaned}});
  out["cleaned_names"] = cleaned;
  ojson skipped = ojson::object();
  for (const auto& [reason, n] : model.skipped) skipped[reason] = n;
  out["skipped"] = skipped;
  return out;
}

}  // namespace zephol
