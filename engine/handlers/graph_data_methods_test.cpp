/*
 * Commits small documents to a space and checks the graph JSON that graph.data answers: which
 * field value wins, how aliases and the owner's name variants fold into one node, and when a kept
 * answer is replaced. The handler's cache lives as long as the process and so spans the tests;
 * each test therefore works on its own space id.
 */
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/test_data_root.h"
#include "handlers/all_methods.h"
#include "util/error.h"

namespace zephol {
namespace {

using testing::data_env;

class GraphDataTest : public ::testing::Test {
 protected:
  // Settings are cleared as well as spaces, because an owner identity left by one test would fold
  // nodes in the next. KeptAnswerFollowsCommitsAndTheOwner, for one, first expects minsu as a
  // separate node.
  void SetUp() override {
    data_env->forget_spaces();
    data_env->forget_settings();
    register_all_methods(registry_);
  }
  ojson graph(const std::string& space_id) {
    return registry_.dispatch("graph.data", {{"space_id", space_id}});
  }
  Registry registry_;
};

// The result points into g, so g must outlive it; nullptr means no node has that id.
const ojson* node(const ojson& g, const std::string& id) {
  for (const auto& n : g["nodes"]) {
    if (n["id"] == id) return &n;
  }
  return nullptr;
}

TEST_F(GraphDataTest, DatedRegistryEditBeatsUndatedSeed) {
  MemoryRepository repo = MemoryRepository::create("g1", "g1", "tester");
  repo.write("projects/seed.md", "[[Launch]]\n>>status: planned\n>>owner: ann\n");
  // Only this document carries a date line, so its shipped replaces the planned of the seed.
  repo.write("_registry/edits.md", "_2025-03-02 09:15:00 UTC_\n[[Launch]]\n>>status: shipped\n");
  repo.write("_reasoning/stream.md", "[[Launch]]\n>>owner: bob\n");
  repo.commit("seed");
  ojson g = graph("g1");
  EXPECT_EQ(g["entity_fields"]["launch"]["status"], "shipped");
  EXPECT_EQ(g["entity_fields"]["launch"]["owner"], "bob");  // later layer, both undated
}

TEST_F(GraphDataTest, AliasInOneDocumentFoldsEntityOfAnother) {
  MemoryRepository repo = MemoryRepository::create("g2", "g2", "tester");
  // Neither edge here mentions Bob. The alias in b.md turns robert>team into bob>team and
  // acme>robert into acme>bob, which works only if aliases are resolved again after the documents
  // are merged.
  repo.write("a.md", "[[Robert]] -> [[Team]]\n[[Acme]] ->(employs) [[robert]]\n");
  repo.write("b.md", "[[Bob]]\n>>alias: Robert\n");
  repo.commit("seed");
  ojson g = graph("g2");
  EXPECT_EQ(node(g, "robert"), nullptr);
  ASSERT_NE(node(g, "bob"), nullptr);
  // Joining the edges into one string checks their number, order and both ends at once.
  std::string edges;
  for (const auto& e : g["edges"]) edges += e["source"].get<std::string>() + ">" +
                                            e["target"].get<std::string>() + " ";
  EXPECT_EQ(edges, "bob>team acme>bob ");
}

TEST_F(GraphDataTest, OwnerVariantsBecomeOneNode) {
  set_user_identity("minsu", "김민수", "minsu.kim@example.org", "");
  MemoryRepository repo = MemoryRepository::create("g3", "g3", "tester");
  // The most-referenced variant is the canonical node.
  repo.write("me.md", "[[@김민수]] [[김민수]] [[김민수]]\n>>role: lead\n[[Minsu]] -> [[Proj]]\n"
                      "[[gimminsu]]\n");
  repo.commit("seed");
  ojson g = graph("g3");
  ASSERT_NE(node(g, "김민수"), nullptr);
  EXPECT_EQ(node(g, "minsu"), nullptr);
  EXPECT_EQ(node(g, "gimminsu"), nullptr);
  // This edge was written on Minsu, so the fold must move edges to the canonical node as well as
  // drop the variant.
  EXPECT_EQ(g["edges"][0]["source"], "김민수");
  EXPECT_EQ(g["entity_fields"]["김민수"]["role"], "lead");
}

// The answer is kept between requests: a new commit and a new owner identity each
// show at the next request.
TEST_F(GraphDataTest, KeptAnswerFollowsCommitsAndTheOwner) {
  MemoryRepository repo = MemoryRepository::create("g5", "g5", "tester");
  repo.write("a.md", "[[Minsu]]\n>>role: lead\n[[@김민수]] -> [[Proj]]\n");
  repo.commit("seed");
  ojson first = graph("g5");
  // Head and owner are unchanged, so the cache key is the same and the kept text answers.
  EXPECT_EQ(graph("g5"), first);
  ASSERT_NE(node(first, "minsu"), nullptr);

  repo.write("a.md", "[[Minsu]]\n>>role: advisor\n[[@김민수]] -> [[Proj]]\n");
  repo.commit("change");
  EXPECT_EQ(graph("g5")["entity_fields"]["minsu"]["role"], "advisor");

  // There is no new commit here; the owner's JSON is the other part of the cache key, so this
  // change alone must cause a rebuild.
  set_user_identity("minsu", "김민수", "minsu@example.org", "");
  EXPECT_EQ(node(graph("g5"), "minsu"), nullptr);  // now folded into the owner's node
}

TEST_F(GraphDataTest, EmptyAndMissingSpaces) {
  MemoryRepository::create("g4", "g4", "tester");
  ojson g = graph("g4");
  // A space without entities still answers with all six keys, each an empty container, in this
  // order.
  EXPECT_EQ(g.dump(),
            R"({"nodes":[],"edges":[],"entity_fields":{},"semantic_groups":{},)"
            R"("entity_field_visibility":{},"entity_thinks":{}})");
  EXPECT_THROW(graph("no-such-space"), Error);
}

}  // namespace
}  // namespace zephol
