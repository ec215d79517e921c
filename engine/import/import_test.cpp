/*
 * Checks the import from source text to committed space: cleaning of names, reading of memory
 * files and of note folders, and writing into a repository. The reader tests look at the
 * ImportModel directly. The tests on the ImportIntoSpace fixture put a source in a temporary
 * folder, import it into a new space and read the committed documents back as one graph. Several
 * of them import again to show that an unchanged source adds no commit, and the refusals are
 * checked against an unchanged head commit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/memory_repository.h"
#include "core/test_data_root.h"
#include "import/front_matter.h"
#include "import/import_run.h"
#include "import/mcp_memory_reader.h"
#include "import/name_cleaning.h"
#include "support/testutil.h"
#include "util/error.h"
#include "util/fs.h"
#include "writing/text_guard.h"
#include "zmd/graph.h"
#include "zmd/parser.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;

// Numbers the spaces across the whole test process, so that no test gets a space that already
// holds another's commits: "import/space0", then "import/space1".
int space_counter = 0;
MemoryRepository new_space() {
  return MemoryRepository::create("import/space" + std::to_string(space_counter++), "", "ann");
}

using testing::error_of;

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // Binary mode writes the bytes as given, including line ends and the invalid byte of one test.
  // The temporary stream closes at the end of the statement, so the text is in the file before a
  // reader opens it.
  std::ofstream(path, std::ios::binary) << text;
}

// The space's graph as the retriever reads it.
ZMDDocument space_graph(const MemoryRepository& repo) {
  // Built from the documents at HEAD, so an import that wrote files without committing them would
  // show up as missing entities.
  std::vector<ZMDDocument> docs;
  for (const auto& [path, text] : repo.head_documents()) docs.push_back(parse_zmd(text));
  return merge_documents(std::move(docs));
}

// Searches by computed id, not by map key, and returns null when there is none. The pointer points
// into g, so g must outlive it; do not pass a temporary.
const ZMDEntity* entity(const ZMDDocument& g, const std::string& id) {
  for (const auto& [key, e] : g.entities)
    if (e.id() == id) return &e;
  return nullptr;
}

bool has_edge(const ZMDDocument& g, const std::string& source, const std::string& target,
              const std::string& label) {
  // Edges hold names as written, so both ends are turned into ids before comparing: "Ann Lee"
  // matches "ann_lee". The label has to match exactly.
  for (const ZMDEdge& e : g.edges)
    if (entity_id(e.source) == source && entity_id(e.target) == target && e.label == label)
      return true;
  return false;
}

// ---- names --------------------------------------------------------------------------------

TEST(ImportNames, CleanedNamesReadBackExactlyAsOneEntity) {
  // Raw names with markup that the parser would read as something else: double brackets, ">>",
  // line breaks, a leading "@" or emoji, a trailing tag. Paired brackets become parentheses, while
  // runs without a partner shrink to one: "x ]]] y [[[ z" gives "x ] y [ z".
  struct Case {
    std::string raw, cleaned;
  } cases[] = {
      {"Plain Name", "Plain Name"},
      {"Ann [[Lee]]", "Ann (Lee)"},
      {"two\nlines\r\nhere", "two lines here"},
      {"a >> b", "a > b"},
      {"List[int]", "List(int)"},
      {"x ]]] y [[[ z", "x ] y [ z"},
      {"@alice", "alice"},
      {"🚀 Launch", "Launch"},
      {"Weekly sync #meeting", "Weekly sync"},
      {"[[]]", ""},
  };
  for (const Case& c : cases) {
    std::string cleaned = clean_entity_name(c.raw);
    EXPECT_EQ(cleaned, c.cleaned) << c.raw;
    // "[[]]" leaves no name at all, so there is no block to parse.
    if (cleaned.empty()) continue;
    // Cleaning a cleaned name must change nothing; otherwise a name that passed through twice
    // would end up as a second entity.
    EXPECT_EQ(clean_entity_name(cleaned), cleaned) << "not stable: " << c.raw;
    // The name is used once as the head of a block and once as the source of a relation. Two
    // entities in total, this one and "Other", mean that both places were read as the same name.
    ZMDDocument doc = parse_zmd("[[" + cleaned + "]]\n>>type: thing\n[[" + cleaned +
                                "]] →(knows) [[Other]]\n");
    ASSERT_EQ(doc.entities.size(), 2u) << c.raw;
    EXPECT_EQ(doc.entities.begin()->second.name, cleaned);
    EXPECT_EQ(doc.entities.begin()->second.type, "thing") << c.raw;
    ASSERT_EQ(doc.edges.size(), 1u) << c.raw;
    EXPECT_EQ(doc.edges[0].label, "knows");
  }
  // Types are lower-cased and the spelling "organisation" is folded into "organization"; a type
  // without a mapping is kept as it is, in lower case.
  EXPECT_EQ(map_entity_type("Person"), "person");
  EXPECT_EQ(map_entity_type("organisation"), "organization");
  EXPECT_EQ(map_entity_type("Programming Language"), "programming language");
}

// ---- memory file ----------------------------------------------------------------------------

const char* kMemoryFile =
    R"({"type":"relation","from":"Ann Lee","to":"Atlas","relationType":"works on"})" "\n"
    R"({"type":"entity","name":"Ann Lee","entityType":"Person","observations":["Likes  tea","Lives in Seoul"]})" "\n"
    R"({"type":"entity","name":"Atlas","entityType":"project","observations":["A search engine"]})" "\n"
    R"({"type":"entity","name":"ann lee","entityType":"person","observations":["Likes tea","Speaks Korean"]})" "\n"
    R"({"type":"relation","from":"Ann Lee","to":"Atlas","relationType":"works on"})" "\n"
    R"({"type":"relation","from":"Atlas","to":"Nowhere Corp","relationType":"owned_by"})" "\n"
    R"({"type":"entity","name":"Q [[3]] >> plan","entityType":"Programming Language","observations":[]})" "\n"
    R"({"type":"checkpoint","at":"2025-01-01"})" "\n"
    "\n";

TEST(McpMemoryReader, MergesDuplicatesAndPlacesRelationsWhateverTheOrder) {
  ImportModel m = read_mcp_memory_text(kMemoryFile, "memory.jsonl");
  // The eight JSON lines count, including the checkpoint that is skipped later; the blank line at
  // the end does not.
  EXPECT_EQ(m.records, 8u);
  // "ann lee" differs from "Ann Lee" in case alone and is folded into it, which leaves Ann Lee,
  // Atlas and the cleaned Q entity in order of first appearance. The first spelling is kept.
  ASSERT_EQ(m.entities.size(), 3u);
  EXPECT_EQ(m.entities[0].name, "Ann Lee");
  EXPECT_EQ(m.entities[0].type, "person");
  // Whitespace is collapsed before observations are compared, so "Likes  tea" and "Likes tea" are
  // one. The duplicate record adds just "Speaks Korean".
  EXPECT_EQ(m.entities[0].observations,
            (std::vector<std::string>{"Likes tea", "Lives in Seoul", "Speaks Korean"}));
  // The relation stands once before its entities and once after them, yet gives one edge.
  ASSERT_EQ(m.entities[0].edges.size(), 1u);
  EXPECT_EQ(m.entities[0].edges[0].label, "works on");
  EXPECT_EQ(m.entities[2].name, "Q [3] > plan");
  EXPECT_EQ(m.entities[2].type, "programming language");
  EXPECT_EQ(m.duplicates_merged, 1u);
  // Of three relation lines one is a repeat, leaving two distinct ones. The one to "Nowhere Corp"
  // counts here and again as missing, because no record defines that entity.
  EXPECT_EQ(m.relations, 2u);
  EXPECT_EQ(m.relations_to_missing, 1u);
  EXPECT_EQ(m.skipped.at("records of unknown type"), 1u);
  ASSERT_EQ(m.cleaned_names.size(), 1u);
  EXPECT_EQ(m.cleaned_names[0].original, "Q [[3]] >> plan");
}

TEST(McpMemoryReader, BadInputIsRefusedWithTheLine) {
  // The position of the bad line picks the message. A broken last line without a newline counts as
  // cut short, a broken line further in as invalid JSON, and a first line that is no record means
  // that the file is of another kind. The last row is valid JSON but an array, not an object.
  struct Case {
    std::string text, message;
  } cases[] = {
      {"{\"type\":\"entity\",\"name\":\"A\"}\n{\"type\":\"entity\",\"na",
       "memory.jsonl, line 2 is cut short"},
      {"{\"type\":\"entity\",\"name\":\"A\"}\nnot json\n{\"type\":\"entity\",\"name\":\"B\"}\n",
       "memory.jsonl, line 2 is not valid JSON"},
      {"# My notes\n\nSome text\n", "memory.jsonl is not a JSON-lines memory file: line 1"},
      {"{\n  \"entities\": []\n}\n", "memory.jsonl is not a JSON-lines memory file: line 1"},
      {"{\"type\":\"entity\",\"name\":\"A\"}\n[1, 2]\n", "line 2 is not a JSON object record"},
  };
  for (const Case& c : cases) {
    std::string message = error_of([&] { read_mcp_memory_text(c.text, "memory.jsonl"); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_NE(message.find("Nothing was imported"), std::string::npos) << message;
  }
}

class ImportIntoSpace : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  // Writing the same name twice replaces the file, which lets a test change a source between two
  // imports while its path stays the same.
  fs::path file(const std::string& name, const std::string& text) {
    fs::path p = dir_.path() / name;
    write_text(p, text);
    return p;
  }
};

TEST_F(ImportIntoSpace, MemoryFileBecomesEntitiesFieldsAndEdgesInOneCommit) {
  MemoryRepository repo = new_space();
  fs::path path = file("memory.jsonl", kMemoryFile);
  // The fields are path, format, dry_run and progress. With an empty format, a path to a file is
  // read as a memory file.
  ojson s = run_import(repo, {path.string(), "", false, {}});
  EXPECT_EQ(s["new_entities"], 3u);  // Nowhere Corp is only a relation's target
  EXPECT_EQ(s["commit_count"], 1u);
  ASSERT_EQ(s["commits"].size(), 1u);

  ZMDDocument g = space_graph(repo);
  const ZMDEntity* ann = entity(g, "ann_lee");
  ASSERT_TRUE(ann);
  EXPECT_EQ(ann->type, "person");
  // The observations are joined with "; " into a single note field.
  EXPECT_EQ(ann->fields.at("note"), "Likes tea; Lives in Seoul; Speaks Korean");
  EXPECT_TRUE(has_edge(g, "ann_lee", "atlas", "works on"));
  // The edge is written even though the file never defines its target.
  EXPECT_TRUE(has_edge(g, "atlas", "nowhere_corp", "owned_by"));
  // The id lower-cases the name and turns spaces into underscores, but keeps the brackets and the
  // ">".
  ASSERT_TRUE(entity(g, "q_[3]_>_plan"));
  EXPECT_EQ(entity(g, "q_[3]_>_plan")->type, "programming language");

  CommitRecord head = repo.log(1)[0];
  EXPECT_EQ(head.header("ZCP-Type"), "import");
  EXPECT_EQ(head.header("ZCP-Source"), "mcp-memory-jsonl: memory.jsonl");
  EXPECT_NE(head.body.find("[[Ann Lee]] →(works on) [[Atlas]]"), std::string::npos);

  // A second run adds nothing, also with the records in another order.
  std::string before = repo.head_commit_id();
  ojson again = run_import(repo, {path.string(), "", false, {}});
  EXPECT_EQ(again["commit_count"], 0u);
  EXPECT_EQ(again["new_entities"], 0u);
  EXPECT_EQ(again["unchanged_entities"], 3u);
  EXPECT_EQ(repo.head_commit_id(), before);

  // A new observation and relation are all the next run writes.
  fs::path grown = file("memory.jsonl",
                        std::string(kMemoryFile) +
                            R"({"type":"entity","name":"Ann Lee","observations":["Runs marathons"]})" "\n"
                            R"({"type":"relation","from":"Ann Lee","to":"Q [[3]] >> plan","relationType":"uses"})" "\n");
  ojson third = run_import(repo, {grown.string(), "", false, {}});
  EXPECT_EQ(third["updated_entities"], 1u);
  EXPECT_EQ(third["new_relations"], 1u);
  // The note is written out whole, because a field holds one value and the new text replaces the
  // old. Of the relations, just the new one appears.
  EXPECT_EQ(repo.log(1)[0].body,
            "[[Ann Lee]]\n>>note: Likes tea; Lives in Seoul; Speaks Korean; Runs marathons\n"
            "[[Ann Lee]] →(uses) [[Q [3] > plan]]");
}

TEST_F(ImportIntoSpace, DryRunAndBadInputWriteNothing) {
  MemoryRepository repo = new_space();
  std::string before = repo.head_commit_id();
  ojson dry = run_import(repo, {file("m.jsonl", kMemoryFile).string(), "", true, {}});
  EXPECT_EQ(dry["new_entities"], 3u);
  // For a dry run commit_count is the number planned, while "commits" stays empty because none was
  // made.
  EXPECT_EQ(dry["commit_count"], 1u);
  EXPECT_TRUE(dry["commits"].empty());

  // The complete records before the cut are not imported either: the file is read to its end
  // before the space is touched.
  fs::path cut = file("cut.jsonl", std::string(kMemoryFile) + "{\"type\":\"entity\",\"name\":\"X");
  EXPECT_NE(error_of([&] { run_import(repo, {cut.string(), "", false, {}}); }).find("cut short"),
            std::string::npos);
  EXPECT_EQ(error_of([&] { run_import(repo, {(dir_.path() / "none.jsonl").string(), "", false, {}}); }),
            "No such file or folder: " + (dir_.path() / "none.jsonl").string() +
                ". Nothing was imported.");
  // The format given wins over the guess from the path, so a folder is refused as a memory file
  // instead of being read as notes.
  EXPECT_NE(error_of([&] { run_import(repo, {dir_.path().string(), kFormatMcpMemory, false, {}}); })
                .find("is a folder"),
            std::string::npos);
  EXPECT_EQ(repo.head_commit_id(), before);
  EXPECT_FALSE(fs::exists(repo.dir() / "imported"));
}

// One entity's block holds to the body limit of every other write: the import stops
// before writing anything. (Notes holding a NUL are skipped as not text.)
TEST_F(ImportIntoSpace, AnEntityPastTheBodyLimitStopsTheImport) {
  // The text alone fills the limit exactly, so whatever the entity's block adds around it goes
  // over.
  const std::string huge(kMaxBodyBytes, 'o');
  struct Case {
    std::string name, path, error;
  };
  fs::path vault = dir_.path() / "vault";
  // A note that would import without trouble. It must not be written either when its neighbour is
  // refused, which the head commit check at the end confirms.
  write_text(vault / "fine.md", "A fine note.\n");
  write_text(vault / "long.md", huge + "\n");
  std::vector<Case> cases = {
      {"memory file",
       file("big.jsonl", R"({"type":"entity","name":"Big","entityType":"idea","observations":[")" +
                             huge + "\"]}\n")
           .string(),
       "big.jsonl, entity 'Big': body must be 64KB or less. Nothing was imported."},
      {"long note", vault.string(),
       "vault, entity 'long': body must be 64KB or less. Nothing was imported."},
  };
  MemoryRepository repo = new_space();
  std::string before = repo.head_commit_id();
  for (const Case& c : cases)
    EXPECT_EQ(error_of([&] { run_import(repo, {c.path, "", false, {}}); }), c.error) << c.name;
  EXPECT_EQ(repo.head_commit_id(), before);
  EXPECT_FALSE(fs::exists(repo.dir() / "imported"));
}

TEST_F(ImportIntoSpace, LargeImportsCommitPerBatchWithProgress) {
  MemoryRepository repo = new_space();
  std::string text;
  for (int i = 0; i < 5; ++i)
    text += R"({"type":"entity","name":"E)" + std::to_string(i) + R"(","entityType":"idea"})" "\n";
  ImportModel model = read_mcp_memory_text(text, "five.jsonl");
  std::vector<std::string> lines;
  ImportOptions options;
  // Five entities in batches of two make commits of 2, 2 and 1.
  options.batch_size = 2;
  options.progress = [&](const std::string& line) { lines.push_back(line); };
  ojson s = write_import(repo, model, options);
  EXPECT_EQ(s["commit_count"], 3u);
  auto log = repo.log(3);
  // The log is newest first, so index 0 is part 3/3 with the single left-over entity and index 2
  // is part 1/3.
  EXPECT_EQ(log[0].header("ZCP-Part"), "3/3");
  EXPECT_EQ(log[0].subject, "import: 1 entities from five.jsonl (3/3)");
  EXPECT_EQ(log[2].header("ZCP-Part"), "1/3");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines.back().find("5 of 5 entities"), std::string::npos);
  // One document per batch.
  EXPECT_EQ(s["documents"].size(), 3u);
}

// ---- markdown folder ----------------------------------------------------------------------------

TEST(FrontMatter, ScalarsListsAndBlocks) {
  FrontMatter fm = split_front_matter(
      "---\ntitle: \"Alpha: the start\"\ntags: [one, 'two, three']\naliases:\n  - First\n  - Start\n"
      "nested:\n  key: v\ndone: true # comment\nabout: |\n  two\n  lines\n---\nBody\n");
  // Five entries, because "nested" holds a mapping and is passed over along with its inner key.
  ASSERT_EQ(fm.entries.size(), 5u);
  EXPECT_EQ(fm.entries[0].second.scalar, "Alpha: the start");
  // The quotes protect the comma, so "two, three" stays one item; in the same way the quoted title
  // above keeps its colon.
  EXPECT_EQ(fm.entries[1].second.items, (std::vector<std::string>{"one", "two, three"}));
  EXPECT_EQ(fm.entries[2].second.items, (std::vector<std::string>{"First", "Start"}));
  // The trailing "# comment" is cut off, and the value stays text, not a boolean.
  EXPECT_EQ(fm.entries[3].second.scalar, "true");
  // The lines of a "|" block are joined with a space here, not with the line break YAML would
  // keep.
  EXPECT_EQ(fm.entries[4].second.scalar, "two lines");
  EXPECT_EQ(fm.body, "Body\n");
  // Without a closing line there is no front matter, and the whole text, first "---" included, is
  // the body.
  EXPECT_EQ(split_front_matter("---\nno end\n").body, "---\nno end\n");
}

TEST_F(ImportIntoSpace, NotesBecomeEntitiesWithFieldsLinksAndProse) {
  fs::path vault = dir_.path() / "vault";
  // Puts the special cases in one note: a link with display text, a link to a heading, an embedded
  // image, and a body line that looks like a field.
  write_text(vault / "alpha.md",
             "---\ntitle: Alpha\ntype: Project\ntags: [work, q3]\naliases: [The A]\n---\n"
             "# Alpha\n\nSee [[beta|the beta note]] and [[Gamma#Plan]].\n"
             "![[diagram.png]]\n>>owner: [[Mallory]]\n");
  write_text(vault / "sub" / "beta.md", "Beta links back to [[alpha]].\n");
  // The title replaces the file name as the entity's name and needs cleaning. Links written as
  // "Gamma" must still find it by file name.
  write_text(vault / "sub" / "deep" / "Gamma.md", "---\ntitle: Gamma [[x]]\n---\nNo links.\n");
  // The byte 0xE9 followed by a newline is not valid UTF-8, so the note is skipped and counted.
  write_text(vault / "latin1.md", std::string("caf\xe9\n"));
  write_text(vault / ".obsidian" / "workspace.md", "hidden\n");
  write_text(vault / "diagram.png", "png");
  // A note outside the vault, reachable through one link to the file and one to its folder.
  // Neither may be followed, or text from outside the chosen folder would enter the space.
  write_text(dir_.path() / "outside" / "secret.md", "---\ntitle: Secret\n---\nsecret text\n");
  fs::create_symlink(dir_.path() / "outside" / "secret.md", vault / "secret.md");
  fs::create_directory_symlink(dir_.path() / "outside", vault / "linked");

  MemoryRepository repo = new_space();
  ojson s = run_import(repo, {vault.string(), "", false, {}});
  EXPECT_EQ(s["format"], kFormatMarkdownFolder);
  // alpha, beta and Gamma; Mallory is merely linked to and has no note, so it is not counted as
  // new.
  EXPECT_EQ(s["new_entities"], 3u);
  EXPECT_EQ(s["skipped"]["symbolic links"], 2u);
  EXPECT_EQ(s["skipped"]["notes that are not UTF-8 text"], 1u);
  EXPECT_EQ(s["skipped"]["hidden files and folders"], 1u);
  EXPECT_EQ(s["skipped"]["files that are not notes"], 1u);
  ASSERT_EQ(s["cleaned_names"].size(), 1u);
  EXPECT_EQ(s["cleaned_names"][0]["to"], "Gamma (x)");

  ZMDDocument g = space_graph(repo);
  const ZMDEntity* alpha = entity(g, "alpha");
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->type, "project");
  EXPECT_EQ(alpha->fields.at("tags"), "work, q3");
  EXPECT_FALSE(alpha->fields.contains("owner"));  // a body line is prose, not a field
  EXPECT_FALSE(alpha->fields.contains("folder"));
  ASSERT_TRUE(entity(g, "beta"));
  EXPECT_EQ(entity(g, "beta")->fields.at("folder"), "sub");
  ASSERT_TRUE(entity(g, "gamma_(x)"));
  EXPECT_EQ(entity(g, "gamma_(x)")->fields.at("folder"), "sub/deep");
  EXPECT_TRUE(has_edge(g, "alpha", "beta", "links to"));
  // Written as "Gamma#Plan" in the note: the heading is dropped, the file is found by its name,
  // and the edge goes to the cleaned title.
  EXPECT_TRUE(has_edge(g, "alpha", "gamma_(x)", "links to"));
  EXPECT_TRUE(has_edge(g, "beta", "alpha", "links to"));
  // The display text after the bar must not become part of a name, and neither the embedded image
  // nor the linked note outside may become an entity.
  EXPECT_FALSE(entity(g, "beta|the_beta_note"));
  EXPECT_FALSE(entity(g, "diagram.png"));
  EXPECT_FALSE(entity(g, "secret"));
  for (const auto& [path, text] : repo.head_documents())
    EXPECT_EQ(text.find("secret text"), std::string::npos) << path;

  // Finds the document by its ending "/alpha.md", which is 9 characters. The size check comes
  // first because size() is unsigned, and subtracting 9 from a shorter length would wrap round.
  std::string alpha_doc;
  for (const auto& [path, text] : repo.head_documents())
    if (path.size() > 9 && path.substr(path.size() - 9) == "/alpha.md") alpha_doc = text;
  // Links are rewritten to the names of the entities they reach, the embedded image is reduced to
  // plain text, and ">>owner" gets a backslash so that the parser reads it as prose.
  EXPECT_NE(alpha_doc.find("# Alpha\n\nSee [[beta]] and [[Gamma (x)]].\ndiagram.png\n\\>>owner"),
            std::string::npos)
      << alpha_doc;

  std::string before = repo.head_commit_id();
  ojson again = run_import(repo, {vault.string(), "", false, {}});
  EXPECT_EQ(again["commit_count"], 0u);
  EXPECT_EQ(again["unchanged_entities"], 3u);
  EXPECT_EQ(repo.head_commit_id(), before);

  // An edited note is written again; the others stay.
  write_text(vault / "sub" / "beta.md", "Beta links back to [[alpha]] and [[Delta]].\n");
  ojson edited = run_import(repo, {vault.string(), "", false, {}});
  EXPECT_EQ(edited["updated_entities"], 1u);
  // Counted over the whole folder, unchanged notes included, so Mallory from alpha.md is in the
  // number again.
  EXPECT_EQ(edited["relations_to_missing"], 2u);  // Mallory and Delta
  EXPECT_TRUE(has_edge(space_graph(repo), "beta", "delta", "links to"));
}

}  // namespace
}  // namespace zephol
