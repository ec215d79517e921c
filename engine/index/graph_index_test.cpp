/*
 * Checks the index through its public lookups, mostly on small graphs put together by two helpers
 * that skip the parser. The cases cover which end of a reasoning edge becomes the parent, how
 * other labels land in the neighbour lists, removal of repeats and self-links, id normalization,
 * and the upstream walk. The final test runs ZMD text through parse_zmd to show that parser and
 * index agree.
 */
#include "index/graph_index.h"

#include <gtest/gtest.h>

#include "zmd/parser.h"

namespace zephol {
namespace {

// The map key and the entity's name are the same string, so a repeated name replaces the earlier
// entity, while names that differ only in case or spacing stay separate until the index folds
// them.
ZMDDocument doc_of(std::vector<std::string> names, std::vector<ZMDEdge> edges) {
  ZMDDocument doc;
  for (const std::string& n : names) {
    ZMDEntity e;
    e.name = n;
    doc.entities.insert_or_assign(n, e);
  }
  doc.edges = std::move(edges);
  return doc;
}

ZMDEdge edge(std::string s, std::string t, std::string label) {
  return ZMDEdge{std::move(s), std::move(t), std::move(label), "forward"};
}

TEST(GraphIndex, RoleFixesWhichEndIsTheParent) {
  struct Case {
    std::string label;
    std::vector<RoleLink> parents_of_a;
    std::vector<RoleLink> parents_of_b;
  };
  const std::vector<Case> cases = {
      {"supports", {}, {{"supports", "a"}}},
      {"raises", {}, {{"raises", "a"}}},
      {"derived-from", {{"derived-from", "b"}}, {}},
      {"closes", {{"closes", "b"}}, {}},
      {"supersedes", {{"supersedes", "b"}}, {}},
      {"contradicts", {{"contradicts", "b"}}, {{"contradicts", "a"}}},
      {" Derived-From ", {{"derived-from", "b"}}, {}},  // trimmed and lower-cased only
  };
  // Each case uses the same edge, A to B, so only the label decides the outcome. Looking up "a"
  // and then "B" also exercises both ids and display names.
  for (const Case& c : cases) {
    GraphIndex ix(doc_of({"A", "B"}, {edge("A", "B", c.label)}));
    EXPECT_EQ(ix.parents("a"), c.parents_of_a) << c.label;
    EXPECT_EQ(ix.parents("B"), c.parents_of_b) << c.label;
    EXPECT_TRUE(ix.neighbors("a").empty()) << c.label;
  }
}

// The hyphen matters: "derived_from" is not a reasoning role, so the edge becomes an ordinary
// link. An empty label is kept too, and both lists follow edge order.
TEST(GraphIndex, UnderscoreRoleIsASubjectLink) {
  GraphIndex ix(doc_of({"A", "B"}, {edge("A", "B", "derived_from"), edge("A", "B", "")}));
  EXPECT_TRUE(ix.parents("a").empty());
  std::vector<NeighborLink> a = {{"derived_from", "b", "out"}, {"", "b", "out"}};
  std::vector<NeighborLink> b = {{"derived_from", "a", "in"}, {"", "a", "in"}};
  EXPECT_EQ(ix.neighbors("a"), a);
  EXPECT_EQ(ix.neighbors("b"), b);
}

TEST(GraphIndex, DuplicateEdgesAndSelfLinksAreDropped) {
  GraphIndex ix(doc_of({"A", "B"}, {edge("A", "B", "supports"), edge("a", "b", "supports"),
                                    edge("A", "A", "supports"), edge("A", "A", "uses"),
                                    edge("A", "B", "uses"), edge("A", "B", "uses")}));
  // Both "supports" edges between the two entities normalize to (a, b, supports) and count once.
  EXPECT_EQ(ix.children("a").size(), 1u);
  EXPECT_EQ(ix.parents("b").size(), 1u);
  EXPECT_TRUE(ix.parents("a").empty());
  EXPECT_EQ(ix.neighbors("a").size(), 1u);
}

TEST(GraphIndex, LookupAppliesTheIdRuleAndLaterEntityWins) {
  ZMDDocument doc = doc_of({"Pricing V2", "A B", "a_b"}, {edge("Pricing V2", "Ghost", "uses")});
  doc.entities.at("A B").type = "first";
  doc.entities.at("a_b").type = "second";
  GraphIndex ix(std::move(doc));
  ASSERT_NE(ix.get("Pricing V2"), nullptr);
  EXPECT_EQ(ix.get("pricing_v2")->name, "Pricing V2");
  EXPECT_EQ(ix.get("A B")->type, "second");
  // "A B" and "a_b" give the same id, so three entities yield two ids.
  EXPECT_EQ(ix.entity_ids(), (std::vector<std::string>{"pricing_v2", "a_b"}));
  EXPECT_EQ(ix.get("ghost"), nullptr);
  // Links to names that are no entities are indexed all the same.
  EXPECT_EQ(ix.neighbors("ghost"), (std::vector<NeighborLink>{{"uses", "pricing_v2", "in"}}));
}

TEST(GraphIndex, WhyWalksBreadthFirstAndCutsCycles) {
  // contradicts: each is the other's parent; A is reached again but not expanded.
  GraphIndex contra(doc_of({"A", "B"}, {edge("A", "B", "contradicts")}));
  EXPECT_EQ(contra.why("A"), (std::vector<WhyHop>{{0, "contradicts", "b", "a"},
                                                  {1, "contradicts", "a", "b"}}));

  GraphIndex cycle(doc_of({"A", "B"}, {edge("A", "B", "derived-from"), edge("B", "A", "derived-from")}));
  EXPECT_EQ(cycle.why("a"), (std::vector<WhyHop>{{0, "derived-from", "b", "a"},
                                                 {1, "derived-from", "a", "b"}}));

  GraphIndex chain(doc_of({"D", "I", "Q"}, {edge("D", "I", "derived-from"), edge("I", "Q", "derived-from")}));
  // The two hops are i at depth 0 and q at depth 1; a limit of 1 keeps the first, and a limit of 0
  // expands nothing.
  EXPECT_EQ(chain.why("d").size(), 2u);
  EXPECT_EQ(chain.why("d", 1), (std::vector<WhyHop>{{0, "derived-from", "i", "d"}}));
  EXPECT_TRUE(chain.why("d", 0).empty());
  EXPECT_TRUE(chain.why("q").empty());
  EXPECT_TRUE(chain.why("nobody").empty());
}

TEST(GraphIndex, BuildsFromParsedZmd) {
  GraphIndex ix(parse_zmd(
      "[[*Pricing V2]]\n"
      ">>rationale: per-space price\n"
      ">>derived-from: [[*Per Seat Punitive]]\n"
      "[[Pricing V2]] →(uses) [[Stripe]]\n"));
  EXPECT_EQ(ix.get("pricing_v2")->type, "decision");
  // The ">>derived-from" field under Pricing V2 must arrive as a reasoning edge from that entity.
  EXPECT_EQ(ix.parents("Pricing V2"), (std::vector<RoleLink>{{"derived-from", "per_seat_punitive"}}));
  EXPECT_EQ(ix.children("per_seat_punitive"), (std::vector<RoleLink>{{"derived-from", "pricing_v2"}}));
}

}  // namespace
}  // namespace zephol
