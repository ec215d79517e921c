/*
 * Parses JSON lines one at a time and gathers them into an ImportModel. The parser loop hands each
 * record to MemoryReader, which adds entities at once, merging by entity id, but only stores
 * relations. finish() then attaches them to their source entities, and so must run once, after the
 * last record. A malformed line throws and discards the whole model, whereas a record lacking a
 * name or an end is counted as skipped.
 */
#include "import/mcp_memory_reader.h"

#include <unordered_map>
#include <unordered_set>

#include "import/name_cleaning.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/text.h"
#include "zmd/models.h"

namespace zephol {

namespace {

// Accepts loosely typed records: a missing key or null gives "", and a value that is not a string
// is kept as its JSON text, so a name given as the number 42 becomes "42".
std::string text_or_empty(const json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : dump_compact(*it);
}

class MemoryReader {
 public:
  explicit MemoryReader(ImportModel& model) : model_(model) {}

  // Adds or merges one entity record. A record without observations still declares the entity and
  // may supply its type.
  void entity(const json& record) {
    std::string raw = text_or_empty(record, "name");
    std::string name = cleaned(raw);
    if (name.empty()) {
      ++model_.skipped["records without a name"];
      return;
    }
    ImportEntity& e = entity_named(name);
    if (!declared_.insert(entity_id(name)).second) ++model_.duplicates_merged;
    // A later duplicate may fill in a type that earlier records left empty, but does not replace
    // one already set.
    if (e.type.empty()) e.type = map_entity_type(text_or_empty(record, "entityType"));
    auto obs = record.find("observations");
    if (obs == record.end()) return;
    // Duplicates are detected after cleaning, so observations that differ only in spacing are kept
    // once, in order of first appearance. The lambda uses e by reference, so it must not add
    // entities: growing the vector could move them.
    auto add = [&](const json& o) {
      std::string text = clean_value(o.is_string() ? o.get<std::string>() : dump_compact(o));
      if (text.empty()) return;
      auto& seen = observations_seen_[entity_id(name)];
      if (seen.insert(text).second) e.observations.push_back(text);
    };
    if (obs->is_array()) {
      // A value that is neither an array nor null is taken as a single observation.
      for (const json& o : *obs) add(o);
    } else if (!obs->is_null()) {
      add(*obs);
    }
  }

  void relation(const json& record) {
    std::string from = cleaned(text_or_empty(record, "from"));
    std::string to = cleaned(text_or_empty(record, "to"));
    if (from.empty() || to.empty()) {
      ++model_.skipped["relations without from or to"];
      return;
    }
    std::string label = clean_label(text_or_empty(record, "relationType"));
    relations_.push_back({from, to, label});
  }

  // Relations are placed once every entity is known, so that their order does not matter.
  void finish() {
    std::unordered_set<std::string> seen;
    for (const auto& r : relations_) {
      // The order of these two lookups matters: entity_named may append to the vector and move its
      // elements, which would invalidate a target pointer taken before it.
      ImportEntity& source = entity_named(r.from);
      const ImportEntity* target = find(r.to);
      std::string key = entity_id(source.name) + '\n' +
                        entity_id(target ? target->name : r.to) + '\n' + lower_unicode(r.label);
      if (!seen.insert(key).second) continue;
      // Counts a relation once even if both ends lack an entity record. If neither Ada nor Bob is
      // declared, Ada to Bob creates Ada without a type, keeps the edge to Bob by name and adds 1
      // here.
      if (!declared_.count(entity_id(r.from)) || !target || !declared_.count(entity_id(r.to)))
        ++model_.relations_to_missing;
      source.edges.push_back({target ? target->name : r.to, r.label});
      ++model_.relations;
    }
  }

 private:
  struct Relation {
    std::string from, to, label;
  };

  // Entity names and both ends of relations have to pass through the same cleaning, or a relation
  // would miss the entity whose name was changed.
  std::string cleaned(const std::string& raw) { return clean_names_(raw); }

  const ImportEntity* find(const std::string& name) const {
    auto it = index_.find(entity_id(name));
    return it == index_.end() ? nullptr : &model_.entities[it->second];
  }

  // The entity with this name's id; created (without type) when new. The first spelling wins.
  ImportEntity& entity_named(const std::string& name) {
    auto [it, inserted] = index_.emplace(entity_id(name), model_.entities.size());
    if (inserted) {
      ImportEntity e;
      e.name = name;
      model_.entities.push_back(std::move(e));
    }
    return model_.entities[it->second];
  }

  ImportModel& model_;
  // Holds positions rather than pointers because the entity vector moves its elements as it grows.
  std::unordered_map<std::string, size_t> index_;             // entity id -> position
  std::unordered_set<std::string> declared_;                  // ids of entity records
  std::unordered_map<std::string, std::unordered_set<std::string>> observations_seen_;
  // Initialized from model_, so it has to stay declared after it: members are initialized in order
  // of declaration.
  NameCleaner clean_names_{model_.cleaned_names};
  std::vector<Relation> relations_;
};

}  // namespace

ImportModel read_mcp_memory_text(std::string_view text, std::string source_name) {
  ImportModel model;
  model.format = kFormatMcpMemory;
  model.source_name = std::move(source_name);
  MemoryReader reader(model);
  // Drops a UTF-8 byte order mark, which would otherwise make the first line fail to parse.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t line_no = 0, pos = 0;
  bool any_record = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    bool last = end == std::string_view::npos;
    std::string_view raw = text.substr(pos, last ? std::string_view::npos : end - pos);
    pos = last ? text.size() : end + 1;
    // Blank lines are counted too, so that the number in an error matches the line in the file.
    ++line_no;
    std::string line = trim(raw);
    if (line.empty()) continue;
    json record;
    try {
      record = parse_json<json>(line);
    } catch (const std::exception& e) {
      const std::string where = model.source_name + ", line " + std::to_string(line_no);
      // Tested first: if the first line with content fails, the file is taken to be of another
      // kind, even when that line is also the last.
      if (!any_record)
        throw Error(model.source_name + " is not a JSON-lines memory file: line " +
                    std::to_string(line_no) + " is not a JSON record. Nothing was imported.");
      // True only for a final line without a line break. A bad line that ends in one is reported
      // as invalid JSON instead.
      if (last)
        throw Error(where + " is cut short (the file ends in the middle of a record). "
                    "Nothing was imported.");
      throw Error(where + " is not valid JSON. Nothing was imported.");
    }
    // Valid JSON such as [1,2] gets this far, but the lookups by key below need an object.
    if (!record.is_object())
      throw Error(model.source_name + ", line " + std::to_string(line_no) +
                  " is not a JSON object record. Nothing was imported.");
    any_record = true;
    ++model.records;
    std::string type = text_or_empty(record, "type");
    if (type == "entity") {
      reader.entity(record);
    } else if (type == "relation") {
      reader.relation(record);
    } else {
      ++model.skipped["records of unknown type"];
    }
  }
  reader.finish();
  return model;
}

ImportModel read_mcp_memory_file(const std::filesystem::path& path) {
  std::error_code ec;
  // The overload with an error code returns false on failure, so a path that cannot be examined
  // gives this message rather than a filesystem exception.
  if (!std::filesystem::exists(path, ec))
    throw Error("No such file: " + path.string() + ". Nothing was imported.");
  if (std::filesystem::is_directory(path, ec))
    throw Error(path.string() + " is a folder, not a JSON-lines memory file (use --format " +
                std::string(kFormatMarkdownFolder) + " for a folder of notes).");
  std::optional<std::string> text = read_existing_file(path);
  return read_mcp_memory_text(text.value_or(""), path.filename().string());
}

}  // namespace zephol
