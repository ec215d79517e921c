/*
 * Checks the incremental graph against a merge from scratch, counts the documents it parses again,
 * and follows changes of a real space through the tools. The first two tests call SpaceGraph
 * directly with documents held in memory. The last one writes a repository on disk and goes
 * through run_commit and run_read_tool, so it also covers how a new head reaches the graph. Its
 * steps build on one another and cannot be reordered.
 */
#include "mcp/space_graph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/memory_repository.h"
#include "core/test_data_root.h"
#include "mcp/read_tools.h"
#include "mcp/agent_commit.h"
#include "util/fs.h"
#include "zmd/graph.h"
#include "zmd/parser.h"

namespace zephol::mcp {
namespace {

namespace fs = std::filesystem;

// Every commit of these tests is Ann's (the data root itself comes from test_data_root.h).
class AnnCommits : public ::testing::Environment {
  void SetUp() override {
    zephol::testing::data_env->use_git_identity("Ann Lee", "ann@example.invalid");
  }
};
// Registered during static initialisation, so SetUp runs before the first test. The test framework
// owns the environment and deletes it; the pointer is kept just to have a variable whose
// initialiser makes the call.
const auto* const kAnnCommits = ::testing::AddGlobalTestEnvironment(new AnnCommits);

using Docs = std::vector<std::pair<std::string, std::string>>;

// The graph as merging every document afresh gives it.
ojson fresh_graph(const Docs& docs) {
  // Parses everything anew and keeps nothing between calls. Empty documents are skipped as build
  // skips them, so both sides merge the same inputs.
  std::vector<ZMDDocument> parsed;
  for (const auto& [path, text] : docs)
    if (!text.empty()) parsed.push_back(parse_zmd(text));
  GraphIndex ix(merge_documents(std::move(parsed)));
  // The entity ids are compared along with the graph data, so a difference in the index fails the
  // test even when the document is equal.
  return {{"graph", to_graph_data(ix.document())}, {"ids", ix.entity_ids()}};
}

// Must return the same two keys as fresh_graph, as the results are compared as whole JSON values.
ojson cached_graph(SpaceGraph& cache, const Docs& docs) {
  auto ix = cache.build(docs);
  return {{"graph", to_graph_data(ix->document())}, {"ids", ix->entity_ids()}};
}

// Ann and Bob name each other, which gives the inbox step an existing edge to repeat.
const std::string kPeople =
    "[[@Ann Lee]]\n>>role: founder\n>>knows: [[Bob Stone]]\n\n"
    "[[@Bob Stone]]\n>>role: advisor\n>>knows: [[Ann Lee]]\n";
// Links to Ann, who is declared in the other document, so the merge has to join entities across
// files.
const std::string kAtlas =
    "[[Atlas]]\n>>type: project\n>>status: active\n\n"
    "[[*Use SQLite]]\n>>why: local storage\n>>supports: [[Atlas]]\n>>knows: [[Ann Lee]]\n";

// Each step is a whole space (layer order); the cache lives across the steps, so every
// kind of change meets a cache filled by the step before.
TEST(SpaceGraph, EveryChangeGivesTheGraphOfAFreshMerge) {
  // The canonical texts stay the same through the first five steps, so the base merged for "seed"
  // serves the next four, including the one where the inbox declares an alias. The alias in a seed
  // document then makes the base unusable, and "back to no alias" has to build one again. The
  // rename also puts the atlas text ahead of the people text, and the last step merges no
  // documents at all.
  const std::vector<std::pair<std::string, Docs>> steps = {
      {"seed", {{"people.md", kPeople}, {"work/atlas.md", kAtlas}}},
      {"inbox adds an entity and repeats an edge",
       {{"people.md", kPeople},
        {"work/atlas.md", kAtlas},
        {"_mcp/inbox.md",
         "# MCP Inbox\n\n## Cara\n_2030-01-01 10:00:00 UTC_\n\n[[@Cara Diaz]]\n>>role: designer\n\n"
         "[[@Bob Stone]]\n>>knows: [[Ann Lee]]\n"}}},
      {"inbox overrides a seed field",
       {{"people.md", kPeople},
        {"work/atlas.md", kAtlas},
        {"_mcp/inbox.md",
         "# MCP Inbox\n\n## Cara\n_2030-01-01 10:00:00 UTC_\n\n[[@Cara Diaz]]\n>>role: designer\n\n"
         "## Atlas\n_2030-01-02 10:00:00 UTC_\n\n[[Atlas]]\n>>status: paused\n"}}},
      {"inbox declares an alias of a seed entity",
       {{"people.md", kPeople},
        {"work/atlas.md", kAtlas},
        {"_mcp/inbox.md", "[[@Ann Lee]]\n>>alias: Annie\n\n[[@Annie]]\n>>city: Oslo\n"}}},
      {"override document and an empty document",
       {{"people.md", kPeople},
        {"work/atlas.md", kAtlas},
        {"_reasoning/inbox.md", ""},
        {"_registry/edits.md", "[[Atlas]]\n>>status: shipped\n"}}},
      {"a seed document changes", {{"people.md", kPeople + "\n[[@Dan Wu]]\n>>role: intern\n"},
                                   {"work/atlas.md", kAtlas}}},
      {"a seed document declares an alias",
       {{"people.md", kPeople + "\n[[@Bob Stone]]\n>>alias: Bobby\n"},
        {"work/atlas.md", kAtlas + "\n[[@Bobby]]\n>>city: Rome\n"},
        {"_mcp/inbox.md", "[[@Bobby]]\n>>team: core\n"}}},
      {"back to no alias", {{"people.md", kPeople}, {"work/atlas.md", kAtlas}}},
      {"a seed document is deleted", {{"work/atlas.md", kAtlas}}},
      {"a seed document is renamed", {{"work/renamed.md", kAtlas}, {"z.md", kPeople}}},
      {"nothing left", {}},
  };
  SpaceGraph cache;
  for (const auto& [what, docs] : steps) {
    // The step's name is printed on failure, since all steps share this line.
    EXPECT_EQ(cached_graph(cache, docs), fresh_graph(docs)) << what;
  }
}

TEST(SpaceGraph, ReparsesOnlyChangedDocuments) {
  SpaceGraph cache;
  Docs docs = {{"people.md", kPeople}, {"work/atlas.md", kAtlas}, {"_mcp/inbox.md", "[[Cara]]\n"}};
  cache.build(docs);
  // The cache starts empty, so all three documents are parsed.
  EXPECT_EQ(cache.last_parsed(), 3u);
  // Changes the text under an unchanged path: the next build parses the inbox and takes the other
  // two from the cache, hence 1.
  docs[2].second += "\n[[Dan]]\n";
  cache.build(docs);
  EXPECT_EQ(cache.last_parsed(), 1u);
  cache.build(docs);
  EXPECT_EQ(cache.last_parsed(), 0u);
  // A document that went away and came back is parsed again.
  cache.build({docs[0], docs[2]});
  cache.build(docs);
  // The build without work/atlas.md erased its cached entry, so its text counts as one parse
  // though it never changed.
  EXPECT_EQ(cache.last_parsed(), 1u);
}

// The server's path end to end on a real space: each tool call after a commit sees the
// new head, and what left the working tree leaves the graph.
class SpaceGraphTools : public ::testing::Test {
 protected:
  // Each call gets a new Session, so no checkout carries over and the space is named outright.
  // What one call leaves for the next is in the repository or in state outside the session.
  static std::string call(const std::string& tool, const ojson& args) {
    Session session;
    if (tool == "commit") return run_commit(args, "cache", session);
    return run_read_tool(tool, args, "cache", session);
  }
};

TEST_F(SpaceGraphTools, CommitsEditsDeletionsAndRenamesReachTheNextCall) {
  MemoryRepository repo = MemoryRepository::create("cache", "cache", "ann");
  repo.write("people/team.md", kPeople);
  repo.write("people/old.md", "[[@Olga Petrov]]\n>>role: retired\n");
  repo.write("work/atlas.md", kAtlas);
  repo.commit("seed");
  EXPECT_NE(call("find", {{"query", "Olga"}}).find("Olga Petrov"), std::string::npos);
  // Shows that Cara is unknown beforehand, so the same query after the commit proves that the
  // graph was renewed.
  EXPECT_EQ(call("find", {{"query", "Cara Diaz"}}).find("Cara Diaz"), std::string::npos);

  std::string receipt = call("commit", {{"entity", "Cara Diaz"}, {"type", "person"},
                                        {"body", "Designs the app."}, {"confirm_new", true}});
  // ASSERT ends the test here and prints the receipt, because the later checks need this commit.
  ASSERT_EQ(receipt.rfind("[committed]", 0), 0u) << receipt;
  EXPECT_NE(call("find", {{"query", "Cara Diaz"}}).find("Cara Diaz"), std::string::npos);

  receipt = call("commit", {{"entity", "Bob Stone"}, {"type", "person"},
                            {"fields", {{"city", "Lisbon"}}}});
  ASSERT_EQ(receipt.rfind("[updated]", 0), 0u) << receipt;
  auto field = [&](const char* id, const char* key) -> std::string {
    const ZMDEntity* e = space_retriever(repo)->ix().get(id);
    const std::string* v = e ? e->fields.find(key) : nullptr;
    return v ? *v : "<none>";
  };
  EXPECT_EQ(field("bob_stone", "city"), "Lisbon");
  // The commit gave a city and no role, so the role from people/team.md has to survive the merge
  // with the inbox.
  EXPECT_EQ(field("bob_stone", "role"), "advisor");

  // These changes go straight to the files and not through the tools, so the graph can learn of
  // them just from the new head.
  fs::remove(repo.dir() / "people/old.md");
  fs::rename(repo.dir() / "work/atlas.md", repo.dir() / "work/renamed.md");
  repo.commit("drop Olga, move Atlas");
  EXPECT_EQ(call("find", {{"query", "Olga"}}).find("Olga Petrov"), std::string::npos);
  // A name the graph no longer holds resolves as "[new]", while Atlas, whose file merely moved,
  // still gives "[exact]" below.
  EXPECT_NE(call("resolve", {{"name", "Olga Petrov"}}).find("[new]"), std::string::npos);
  EXPECT_EQ(field("atlas", "status"), "active");
  // The seed held five entities with Olga; Cara made six, and dropping Olga leaves five. The
  // update of Bob and the move of Atlas add none.
  EXPECT_EQ(space_retriever(repo)->ix().size(), 5u);  // Ann, Bob, Cara, Atlas, Use SQLite
  EXPECT_NE(call("resolve", {{"name", "Atlas"}}).find("[exact]"), std::string::npos);
}

}  // namespace
}  // namespace zephol::mcp
