/*
 * Walks a folder tree for note files and turns those with a usable title into entities of an
 * ImportModel. The stages must keep their order: notes are collected and sorted, titles are worked
 * out and registered, and only then are fields and bodies built. A link can therefore resolve to a
 * note that sorts after the one holding it. NoteReader carries the title map between the stages
 * and writes its counts into the caller's model.
 */
#include "import/markdown_folder_reader.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "import/front_matter.h"
#include "import/name_cleaning.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/text.h"
#include "zmd/models.h"

namespace zephol {

namespace fs = std::filesystem;

namespace {

struct NoteFile {
  std::string rel_path;  // "/"-separated, inside the folder
  std::string stem;
  std::string text;
};

bool is_note(const fs::path& p) {
  std::string ext = lower_ascii(p.extension().string());
  return ext == ".md" || ext == ".markdown";
}

// A link may spell out the extension, so "Plan.md" and "Plan" must give the same key. A name that
// is nothing but an extension stays as it is, because the size test is strict.
std::string strip_note_extension(std::string s) {
  for (std::string_view ext : {".md", ".markdown"}) {
    if (s.size() > ext.size() && lower_ascii(s.substr(s.size() - ext.size())) == ext)
      return s.substr(0, s.size() - ext.size());
  }
  return s;
}

// "photo.png", "paper.pdf": a link to an attachment, not to a note.
bool names_attachment(const std::string& target) {
  static const std::unordered_set<std::string> kExtensions = {
      "png", "jpg", "jpeg", "gif", "svg", "webp", "bmp", "heic", "pdf", "mp3", "mp4", "wav",
      "m4a", "ogg", "webm", "mov", "csv", "xlsx", "docx", "pptx", "zip", "canvas",
      "excalidraw", "txt", "json", "html"};
  // Only the text after the last dot counts, so "v1.2" gives "2", which is not in the set, and
  // remains a possible note title.
  size_t dot = target.rfind('.');
  return dot != std::string::npos && kExtensions.count(lower_ascii(target.substr(dot + 1)));
}

// The root must already be canonical, since each file's resolved path is compared with it.
std::vector<NoteFile> collect_notes(const fs::path& root, ImportModel& model) {
  std::vector<NoteFile> notes;
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
  if (ec) throw Error("Cannot read the folder " + root.string() + ": " + ec.message());
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::string name = entry.path().filename().string();
    // Tested before the directory and regular-file checks because those look through a link at its
    // target.
    if (entry.is_symlink(ec)) {  // never followed: it may lead outside the folder
      ++model.skipped["symbolic links"];
      continue;
    }
    if (!name.empty() && name[0] == '.') {
      // Has to happen before the iterator advances, or the walk would enter the folder. A hidden
      // folder counts as one skipped item, however many files it holds.
      if (entry.is_directory(ec)) it.disable_recursion_pending();
      ++model.skipped["hidden files and folders"];
      continue;
    }
    if (entry.is_directory(ec)) continue;
    if (!entry.is_regular_file(ec) || !is_note(entry.path())) {
      ++model.skipped["files that are not notes"];
      continue;
    }
    fs::path real = fs::weakly_canonical(entry.path(), ec);
    if (ec || !path_is_inside(root, real)) {
      ++model.skipped["files outside the folder"];
      continue;
    }
    std::optional<std::string> text;
    try {
      text = read_existing_file(entry.path());
    } catch (const std::exception&) {
      ++model.skipped["notes that cannot be read"];
      continue;
    }
    // A NUL byte is valid UTF-8, so it needs its own test.
    if (!text || !is_valid_utf8(*text) || text->find('\0') != std::string::npos) {
      ++model.skipped["notes that are not UTF-8 text"];
      continue;
    }
    if (text->substr(0, 3) == "\xEF\xBB\xBF") text->erase(0, 3);
    NoteFile note;
    note.rel_path = entry.path().lexically_relative(root).generic_string();
    note.stem = entry.path().stem().string();
    note.text = std::move(*text);
    notes.push_back(std::move(note));
  }
  // Directory iteration has no defined order. Sorting fixes the entity order and decides which
  // note wins when two claim the same link key.
  std::sort(notes.begin(), notes.end(),
            [](const NoteFile& a, const NoteFile& b) { return a.rel_path < b.rel_path; });
  return notes;
}

std::string list_text(const FrontMatterValue& v) {
  return v.is_list ? join(v.items, ", ") : v.scalar;
}

class NoteReader {
 public:
  explicit NoteReader(ImportModel& model) : model_(model) {}

  // A later "title" entry replaces an earlier one, while a list or a blank value is ignored and
  // leaves the file name in place. The result can still be empty after cleaning, and the caller
  // must then leave the note out.
  std::string title_of(const NoteFile& note, const FrontMatter& fm) {
    std::string raw = note.stem;
    for (const auto& [key, value] : fm.entries)
      if (lower_ascii(key) == "title" && !value.is_list && !trim(value.scalar).empty())
        raw = value.scalar;
    return cleaned(raw);
  }

  // Registers the three spellings a link may use. emplace keeps the first owner of a key: with
  // a/Plan.md and b/Plan.md, "plan" leads to the first note, while the path key "b/plan" still
  // reaches the second.
  void add_title(const NoteFile& note, const std::string& title) {
    for (const std::string& key :
         {lower_unicode(note.stem), lower_unicode(title),
          lower_unicode(strip_note_extension(note.rel_path))})
      titles_.emplace(key, title);
    if (!seen_titles_.insert(entity_id(title)).second) ++model_.duplicates_merged;
  }

  // Needs the titles of all notes registered first, because rewriting the body resolves links
  // through them.
  ImportEntity entity(const NoteFile& note, const FrontMatter& fm, const std::string& title) {
    ImportEntity e;
    e.name = title;
    e.document = note.rel_path;
    // Aliases first: an alias line belongs to the last entity named above it.
    for (const auto& [key, value] : fm.entries) {
      std::string k = lower_ascii(key);
      if (k == "aliases" || k == "alias") add_field(e, "aliases", list_text(value));
    }
    for (const auto& [key, value] : fm.entries) {
      std::string k = lower_ascii(key);
      if (k == "title" || k == "aliases" || k == "alias") continue;
      if (k == "type") {
        e.type = map_entity_type(list_text(value));
        continue;
      }
      // The key is cleaned into a single word, so "due date" becomes "due_date". A key with
      // nothing left is dropped by add_field.
      add_field(e, clean_field_key(key), list_text(value));
    }
    std::string folder = fs::path(note.rel_path).parent_path().generic_string();
    // Runs after the front matter, so for a note in a subfolder the real path replaces a "folder"
    // entry written by hand. A note at the top level has an empty parent and keeps its own entry.
    if (!folder.empty()) add_field(e, "folder", folder);
    // The name must be set by now, as rewrite_body compares links with it to recognise a link to
    // the note itself.
    e.body = rewrite_body(fm.body, e);
    return e;
  }

 private:
  // Keys are unique within an entity: a repeated key takes the newer value but keeps its first
  // position. Blank values are ignored and so never erase an earlier one.
  void add_field(ImportEntity& e, const std::string& key, const std::string& value) {
    if (key.empty() || trim(value).empty()) return;
    for (auto& [k, v] : e.fields) {
      if (k == key) {
        v = value;
        return;
      }
    }
    e.fields.emplace_back(key, value);
  }

  std::string cleaned(const std::string& raw) { return clean_names_(raw); }

  // The note a link points at: by file name, title or path; otherwise the link's own text.
  std::string resolve(const std::string& target, bool* missing) {
    std::string no_ext = strip_note_extension(target);
    // The full path is tried before the last component, so "b/Plan" prefers that exact note and
    // falls back to whatever owns "plan".
    for (const std::string& key : {lower_unicode(no_ext), lower_unicode(fs::path(no_ext).filename().string())}) {
      auto it = titles_.find(key);
      if (it != titles_.end()) {
        *missing = false;
        return it->second;
      }
    }
    *missing = true;
    return cleaned(fs::path(no_ext).filename().string());
  }

  // Wiki links become "[[<entity name>]]" (an edge each); links to attachments and to
  // headings of the same note become their text; lines that would read as fields are
  // escaped, so the prose stays prose.
  std::string rewrite_body(const std::string& body, ImportEntity& e) {
    std::string out;
    out.reserve(body.size());
    std::unordered_set<std::string> linked;
    size_t pos = 0;
    while (pos < body.size()) {
      // A link must close on the line where it opens. Otherwise the text up to and including the
      // "[[" is copied unchanged and the scan resumes behind it, so each pass moves forward.
      size_t open = body.find("[[", pos);
      size_t close = open == std::string::npos ? std::string::npos : body.find("]]", open + 2);
      size_t line_end = open == std::string::npos ? std::string::npos : body.find('\n', open);
      if (open == std::string::npos || close == std::string::npos ||
          (line_end != std::string::npos && line_end < close)) {
        size_t stop = open == std::string::npos ? body.size() : open + 2;
        out.append(body, pos, stop - pos);
        pos = stop;
        continue;
      }
      // The "!" of an embed is dropped along with the brackets. The subtraction below cannot wrap,
      // because pos is 0 or just behind a bracket pair, so a "!" before the link lies at or after
      // pos.
      bool embed = open > 0 && body[open - 1] == '!';
      out.append(body, pos, open - pos - (embed ? 1 : 0));
      std::string inner = body.substr(open + 2, close - open - 2);
      std::string shown = inner;
      size_t bar = inner.find('|');
      std::string target = trim(bar == std::string::npos ? inner : inner.substr(0, bar));
      if (bar != std::string::npos) shown = inner.substr(bar + 1);
      // Cuts off a heading or block reference. For "[[Plan#Goals|the plan]]" the target shrinks
      // from "Plan#Goals" to "Plan", and a note of that title gives "[[Plan]]" without the display
      // text. "[[#Goals]]" leaves an empty target and becomes the plain text "#Goals".
      size_t cut = target.find_first_of("#^");
      if (cut != std::string::npos) target = trim(target.substr(0, cut));
      pos = close + 2;
      if (target.empty() || names_attachment(target)) {  // a heading here, an attachment
        out += shown;
        continue;
      }
      bool missing = false;
      std::string name = resolve(target, &missing);
      if (name.empty()) {
        out += shown;
        continue;
      }
      out += "[[" + name + "]]";
      std::string id = entity_id(name);
      // The link text is already written at this point; only the edge is withheld. Two links to
      // the same note therefore give one edge and raise the relation count by one, and a link to
      // the note itself gives none.
      if (id == entity_id(e.name) || !linked.insert(id).second) continue;
      e.edges.push_back({name, kLinkLabel});
      ++model_.relations;
      if (missing) ++model_.relations_to_missing;
    }
    return escape_field_lines(out);
  }

  static std::string escape_field_lines(const std::string& text) {
    std::string out;
    size_t pos = 0;
    // The bound includes text.size() so that the piece after the last line break, possibly empty,
    // is handled too. Setting pos to end + 1 then ends the loop, and no line break is added or
    // lost.
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string_view line(text.data() + pos, end - pos);
      size_t first = line.find_first_not_of(" \t");
      if (first != std::string_view::npos && line.substr(first, 2) == ">>") out += '\\';
      out.append(line);
      if (end < text.size()) out += '\n';
      pos = end + 1;
    }
    return out;
  }

  ImportModel& model_;
  std::unordered_map<std::string, std::string> titles_;  // lower-cased stem/title/path -> title
  std::unordered_set<std::string> seen_titles_;
  // Must stay declared after model_, which its initialiser uses, as members are initialised in
  // declaration order.
  NameCleaner clean_names_{model_.cleaned_names};
};

}  // namespace

ImportModel read_markdown_folder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder, ec))
    throw Error("No such folder: " + folder.string() + ". Nothing was imported.");
  if (!fs::is_directory(folder, ec))
    throw Error(folder.string() + " is a file, not a folder of notes (use --format " +
                std::string(kFormatMcpMemory) + " for a memory file).");
  // Besides serving the inside-the-folder check, this gives a usable source name: "notes/" or "."
  // would otherwise yield an empty name or a dot.
  fs::path root = fs::canonical(folder, ec);
  if (ec) throw Error("Cannot read the folder " + folder.string() + ": " + ec.message());

  ImportModel model;
  model.format = kFormatMarkdownFolder;
  model.source_name = root.filename().string();
  std::vector<NoteFile> notes = collect_notes(root, model);
  model.records = notes.size();

  NoteReader reader(model);
  // matters and titles run parallel to notes, index by index. An empty title marks a note that
  // both later loops pass over.
  std::vector<FrontMatter> matters;
  std::vector<std::string> titles;
  matters.reserve(notes.size());
  for (const NoteFile& note : notes) {
    matters.push_back(split_front_matter(note.text));
    titles.push_back(reader.title_of(note, matters.back()));
  }
  for (size_t i = 0; i < notes.size(); ++i) {
    if (titles[i].empty()) {
      ++model.skipped["notes without a usable title"];
      continue;
    }
    reader.add_title(notes[i], titles[i]);
  }
  for (size_t i = 0; i < notes.size(); ++i) {
    if (titles[i].empty()) continue;
    model.entities.push_back(reader.entity(notes[i], matters[i], titles[i]));
  }
  return model;
}

}  // namespace zephol
