/*
 * Runs short ZMD texts through parsing, merging and graph output, and pins the exact result of
 * each rule. The merge and graph tests share one helper that parses each string as its own
 * document, then check the merged document or the JSON built from it. Separate tests cover the
 * ontology lookups and the text composer, whose output is also parsed again as a round trip.
 * Several JSON expectations compare dumped text, so a change in key order fails them just as a
 * changed value does.
 */
#include "zmd/graph.h"

#include <gtest/gtest.h>

#include "util/error.h"
#include "zmd/compose.h"
#include "zmd/ontology.h"
#include "zmd/parser.h"

namespace zephol {
namespace {

// The order of the strings is the layer order, so on equal timestamps the last string wins. The
// parsed documents are moved in because the merge consumes them.
ZMDDocument merge(std::initializer_list<const char*> texts) {
  std::vector<ZMDDocument> docs;
  for (const char* t : texts) docs.push_back(parse_zmd(t));
  return merge_documents(std::move(docs));
}

// Labels match after trimming, lower-casing and treating spaces and underscores as hyphens, so "
// PART-OF " equals "part-of". The child type gets no such folding: "goal" makes "targets"
// containment, "Goal" does not.
TEST(Ontology, EdgeKind) {
  struct Case {
    const char* label;
    const char* child_type;  // nullptr: none
    const char* kind;
  } cases[] = {
      {"Part of", nullptr, "containment"}, {"part_of", nullptr, "containment"},
      {" PART-OF ", nullptr, "containment"}, {"has_goal", nullptr, "containment"},
      {"comprises", nullptr, "containment"}, {"derived_from", nullptr, "dag"},
      {"Supports", nullptr, "dag"},          {"", nullptr, "assoc"},
      {"targets", "goal", "containment"},    {"targets", "company", "assoc"},
      {"targets", nullptr, "assoc"},         {"targets", "Goal", "assoc"},
      {"works with", nullptr, "assoc"},
  };
  for (const auto& c : cases) {
    // A null pointer must become nullopt here, since building a string_view from it is undefined.
    auto child = c.child_type ? std::optional<std::string_view>(c.child_type) : std::nullopt;
    EXPECT_EQ(edge_kind(c.label, child), c.kind) << c.label;
  }
}

TEST(Ontology, LayersAndContainment) {
  EXPECT_EQ(default_layer_of(std::nullopt), "subject");
  EXPECT_EQ(default_layer_of("project"), "subject");
  EXPECT_EQ(default_layer_of("Decision"), "knowing");
  EXPECT_EQ(default_layer_of("concept"), "knowing");

  // Each statement exercises one case: a non-arrow, a forward role, a self-link, an inverse role,
  // and "targets" with an untyped and then a goal-typed end.
  ZMDDocument doc = parse_zmd(
      "[[X]] -(part of)> [[P1]]\n[[X]] ->(part-of) [[P2]]\n[[Y]] ->(part_of) [[y]]\n"
      "[[P]] ->(contains) [[G]]\n[[Co]] ->(targets) [[Mkt]]\n[[Pr]] ->(targets) [[Aim #goal]]\n");
  auto map = containment_map(doc);
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map["x"], "p2");  // "-(part of)>" is no arrow, so P2 is the first container
  // "contains" is an inverse role, so the source P is the container and the target G the part.
  EXPECT_EQ(map["g"], "p");
  EXPECT_EQ(map["aim"], "pr");
  // Y and y share the id "y", so the link would make an entity its own container and is dropped.
  EXPECT_FALSE(map.count("y"));
  EXPECT_FALSE(map.count("mkt"));
}

TEST(Merge, RecencyAndLayers) {
  // Undated in both: the later layer wins. Dated seed beats an undated later write.
  ZMDDocument m = merge({"[[A]]\n>>owner: seed\n[[B]]\n_2025-01-01_\n>>owner: seed",
                         "[[A]]\n>>owner: thought\n[[B]]\n>>owner: thought"});
  // Both writes are undated and count as time 0.0, which makes this a tie.
  EXPECT_EQ(m.entities.at("A").fields.at("owner"), "thought");
  EXPECT_EQ(m.entities.at("B").fields.at("owner"), "seed");
  // Newer dated write wins whichever document it is in.
  ZMDDocument n = merge({"_2025-02-01_\n[[A]]\n>>s: new", "_2025-01-01_\n[[A]]\n>>s: old"});
  EXPECT_EQ(n.entities.at("A").fields.at("s"), "new");
  // References are summed over the documents, here 1 + 1, whichever field write wins.
  EXPECT_EQ(n.entities.at("A").references, 2);
}

TEST(Merge, TypesSigilsCaseAndDuplicateEdges) {
  ZMDDocument m = merge({"[[Plan]]\n>>type: decision\n[[Thing]]\n[[Bob]] -> [[X]]",
                         "[[Plan]]\n>>type: idea\n[[Thing]]\n>>type: idea\n[[bob]]",
                         "[[Bob]] \xE2\x86\x92 [[X]]\n[[@Bob]] -> [[X]]"});
  // The entity type does not follow the later-wins rule of fields: the first specific type stands,
  // and only the neutral "entity" gives way, as for Thing.
  EXPECT_EQ(m.entities.at("Plan").type, "decision");
  EXPECT_EQ(m.entities.at("Thing").type, "idea");
  // The first document gives Bob no sigil, so the empty one is filled from the third.
  EXPECT_EQ(m.entities.at("Bob").sigil, "@");
  EXPECT_TRUE(m.entities.contains("bob"));
  ASSERT_EQ(m.edges.size(), 1u);  // the same link written three times
  ojson g = to_graph_data(m);
  int bob_nodes = 0;
  for (const auto& node : g["nodes"]) bob_nodes += node["id"] == "bob";
  // Entities are keyed by exact name, so Bob and bob stay separate although both lower-case to the
  // id "bob". Ids are therefore not unique among nodes.
  EXPECT_EQ(bob_nodes, 2);
}

TEST(Merge, AliasAcrossDocumentsFoldsWithRecency) {
  ZMDDocument m = merge({"_2025-01-01_\n[[Robert]]\n>>city: Busan\n>>team: a\n[[Robert]] -> [[Team]]",
                         "_2025-02-01_\n[[Bob]]\n>>aliases: Robert Smith, Robert\n>>city: Seoul\n"
                         "[[Robert Smith]]\n>>team: b"});
  EXPECT_FALSE(m.entities.contains("Robert"));
  EXPECT_FALSE(m.entities.contains("Robert Smith"));
  const ZMDEntity& bob = m.entities.at("Bob");
  EXPECT_EQ(bob.fields.at("city"), "Seoul");
  // This is not plain newest-wins over all spellings: Robert's "a" from the January text ends up
  // on Bob although the February text gives Robert Smith "b".
  EXPECT_EQ(bob.fields.at("team"), "a");  // folded in document-local order, then recency
  ASSERT_EQ(m.edges.size(), 1u);
  EXPECT_EQ(m.edges[0].source, "Bob");
}

TEST(Merge, SemanticGroupsFollowAliasesAndLaterDocuments) {
  ZMDDocument m = merge({"[[Kim]]\n>>family: [[Lee]]\n>>school: [[U1]]",
                         "[[Kim]]\n>>family: [[Park]]\n[[Boss]]\n>>aka: Kim\n>>staff: [[Choi]]"});
  std::string got;
  for (const auto& [name, groups] : m.semantic_groups) {
    for (const auto& [field, names] : groups) {
      got += name + "." + field + "=";
      for (const auto& n : names) got += n + ",";
      got += " ";
    }
  }
  // Kim's groups move to Boss behind Boss's own staff. For family the later document's list
  // replaces the earlier one, giving Park and not Lee plus Park, while school survives because
  // nothing later writes it. The joined string also pins the order.
  EXPECT_EQ(got, "Boss.staff=Choi, Boss.family=Park, Boss.school=U1, ");
}

TEST(CrossDocResolve, FoldsOwnerVariantsWithoutFields) {
  ZMDDocument m = merge({"[[Minsu]]\n>>role: dev\n[[Minsu]] -> [[Proj]]", "[[@김민수]]"});
  // The key must be lower-cased, as the lookup uses the lower-cased entity name. Adding it after
  // the merge leaves this fold to cross_doc_resolve alone.
  m.alias_map.insert_or_assign("minsu", "김민수");
  cross_doc_resolve(m);
  EXPECT_FALSE(m.entities.contains("Minsu"));
  const ZMDEntity& k = m.entities.at("김민수");
  // Minsu brings 3, one for the plain mention and two for the edge line, and the owner's own
  // mention adds 1.
  EXPECT_EQ(k.references, 4);
  EXPECT_FALSE(k.fields.contains("role"));
  EXPECT_EQ(m.edges[0].source, "김민수");
}

TEST(GraphData, KeysOrderAndNodeShape) {
  ZMDDocument m = merge({"[[*Go]]\n>>why: because\n>>_visibility_why: masked\n"
                         ">>_visibility_how: open\n>>how: so\n[[Go]] ->(part of) [[Plan]]"});
  ojson g = to_graph_data(m);
  std::vector<std::string> keys;
  for (const auto& [k, v] : g.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"nodes", "edges", "entity_fields", "semantic_groups",
                                            "entity_field_visibility", "entity_thinks"}));
  // The type comes from the "*" sigil, the container is an id rather than a name, and "updated" is
  // null because no field write is dated.
  EXPECT_EQ(g["nodes"][0].dump(),
            R"({"id":"go","label":"Go","type":"decision","sigil":"*","references":3,"container":"plan","updated":null})");
  EXPECT_EQ(g["nodes"][1]["container"], nullptr);
  // "updated" is the newest dated field write.
  ojson dated = to_graph_data(merge(
      {"_2025-03-02 09:15:00 UTC_\n[[A]]\n>>x: 1\n",
       "_2025-04-01 08:00:00 UTC_\n[[A]]\n>>y: 2\n_2025-01-01_\n[[A]]\n>>z: 3\n"}));
  // The January write comes last in the text but does not count as newest; the time decides, not
  // the position.
  EXPECT_EQ(dated["nodes"][0]["updated"], "2025-04-01T08:00:00+00:00");
  EXPECT_EQ(g["edges"][0].dump(),
            R"({"source":"go","target":"plan","label":"part of","kind":"containment"})");
  // The type is listed after the written fields even though the text has no type line, and the
  // visibility markers are left out.
  EXPECT_EQ(g["entity_fields"]["go"].dump(), R"({"why":"because","how":"so","type":"decision"})");
  // "how" is marked open, which is also the meaning of a missing entry, so it is not listed.
  EXPECT_EQ(g["entity_field_visibility"].dump(), R"({"go":{"why":"masked"}})");
  EXPECT_FALSE(g["entity_fields"].contains("plan"));
}

TEST(GraphData, TombstonesHideNodesEdgesAndFields) {
  ZMDDocument m = merge({"[[Gone]]\n>>deleted: Yes\n>>note: still here\n[[Gone]] -> [[Kept]]\n"
                         "_2025-01-01_\n[[Kept]]\n>>owner: ann\n>>older: x\n"
                         "_2025-01-02_\n[[Kept]]\n>>_deleted_owner: true\n>>_deleted_older: no\n",
                         "_2025-01-03_\n[[Back]]\n>>owner: old\n>>_deleted_owner: 1\n"
                         "_2025-01-04_\n[[Back]]\n>>owner: again"});
  ojson g = to_graph_data(m);
  for (const auto& node : g["nodes"]) EXPECT_NE(node["id"], "gone");
  // The only edge starts at Gone, and an edge with a tombstoned end is dropped even though Kept is
  // still shown.
  EXPECT_TRUE(g["edges"].empty());
  // Hiding the node does not remove its fields from the output.
  EXPECT_EQ(g["entity_fields"]["gone"]["note"], "still here");
  // The marker of 2 January is newer than the owner value of 1 January, so the field is hidden.
  // "older" stays because its marker says "no".
  EXPECT_FALSE(g["entity_fields"]["kept"].contains("owner"));
  EXPECT_EQ(g["entity_fields"]["kept"]["older"], "x");
  // A write newer than the deletion marker brings the field back: 4 January beats 3 January.
  EXPECT_EQ(g["entity_fields"]["back"]["owner"], "again");
}

TEST(GraphData, ThinksNewestFirstWithReplacementAndTombstones) {
  ZMDDocument m = merge({
      "[[Host]]\n[[Dead]]\n>>deleted: true\n"
      "@@note on=Host id=n1 at=2025-01-02\nfirst\n@@\n"
      "@@note on=Host at=2025-01-01\nno id a\n@@\n"
      "@@note on=Host\nno id, no time\n@@\n"
      "@@note on=Dead\nhidden\n@@\n"
      "@@note on=Host id=gone at=2025-01-01\nx\n@@\n",
      "@@insight on=Host id=n1 at=2025-01-03\nreplaced\n@@\n"
      "@@note on=Host id=n1 at=2025-01-01\nolder loses\n@@\n"
      "@@note on=Host id=gone at=2025-01-05 deleted=yes\n\n@@\n"
      "@@note on=Host at=2025-01-09\nno id b\n@@\n"});
  ojson g = to_graph_data(m);
  ASSERT_TRUE(g["entity_thinks"].contains("host"));
  // A live thought is still hidden when its host is tombstoned.
  EXPECT_FALSE(g["entity_thinks"].contains("dead"));
  std::vector<std::string> bodies;
  for (const auto& t : g["entity_thinks"]["host"]) bodies.push_back(t["body"]);
  // Ordered by first capture: n1 was first written on 2025-01-01, the day of "no id a", and
  // came first in the documents.
  EXPECT_EQ(bodies, (std::vector<std::string>{"no id b", "replaced", "no id a", "no id, no time"}));
  EXPECT_EQ(g["entity_thinks"]["host"][1].dump(),
            R"({"id":"n1","type":"insight","body":"replaced","author":"","at":"2025-01-03","status":"","due":"","mentions":[],"then":[],"created":"2025-01-01"})");
  // "created" is the earliest dated version; a thought written once keeps its own time.
  EXPECT_EQ(g["entity_thinks"]["host"][2]["created"], "2025-01-01");
  EXPECT_EQ(g["entity_thinks"]["host"][3]["created"], "");

  // An edit on a later day keeps the thought's place behind one captured after it.
  g = to_graph_data(merge({"[[Host]]\n@@note on=Host id=a at=2025-02-01\nA\n@@\n"
                           "@@note on=Host id=b at=2025-02-03\nB\n@@\n"
                           "@@note on=Host id=a at=2025-02-05\nA edited\n@@\n"}));
  bodies.clear();
  for (const auto& t : g["entity_thinks"]["host"]) bodies.push_back(t["body"]);
  // Places follow first capture: a dates from 1 February and b from 3 February, so the edit of 5
  // February does not lift a above b.
  EXPECT_EQ(bodies, (std::vector<std::string>{"B", "A edited"}));
  EXPECT_EQ(g["entity_thinks"]["host"][1]["at"], "2025-02-05");
  EXPECT_EQ(g["entity_thinks"]["host"][1]["created"], "2025-02-01");
}

TEST(Compose, CanonicalBlock) {
  ojson fields = ojson::object();
  fields["why"] = "two\n  lines";
  fields["Type"] = "ignored";
  ojson parents = ojson::array();
  parents.push_back({{"role", " Derived-From "}, {"target", " Base Idea "}});
  parents.push_back({{"role", ""}, {"target", "X"}});
  parents.push_back({{"target", "Y"}});
  // Line breaks and runs of spaces inside a value collapse to one space, because a field must fit
  // on one line. The "Type" key is skipped in favour of the type argument, roles are trimmed and
  // lower-cased, targets are only trimmed, and parents with an empty or absent role are left out.
  EXPECT_EQ(compose_commit(entity_draft("  New Plan  ", "decision", fields, parents)),
            "[[New Plan]]\n>>type: decision\n>>why: two lines\n>>derived-from: [[Base Idea]]\n");
  // Null type, fields and parents add no lines, and the trimmed body follows a blank line.
  EXPECT_EQ(compose_commit(entity_draft("A", nullptr, nullptr, nullptr, "  body text \n")),
            "[[A]]\n\nbody text\n");
  EXPECT_THROW(compose_commit(entity_draft("  ")), Error);
  EXPECT_THROW(compose_commit(entity_draft(nullptr)), Error);
  try {
    compose_commit(entity_draft(""));
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "entity is required");
  }
  ZMDDocument doc =
      parse_zmd(compose_commit(entity_draft("New Plan", "decision", fields, parents)));
  ASSERT_EQ(doc.edges.size(), 1u);
  // The parent was written as a field line, yet parsing turns it into an edge labelled with its
  // role.
  EXPECT_EQ(doc.edges[0].label, "derived-from");
  EXPECT_EQ(doc.entities.at("New Plan").type, "decision");
}

// A knowing type counts as an orphan until a parent carries a reasoning role. "Supports" qualifies
// after trimming and lower-casing, "raised-by" is not in that role table, and a subject type or
// null is never an orphan.
TEST(Compose, KnowingOrphan) {
  ojson supports = ojson::array({{{"role", "  Supports "}, {"target", "X"}}});
  ojson raised = ojson::array({{{"role", "raised-by"}, {"target", "X"}}});
  EXPECT_TRUE(is_knowing_orphan("Insight"));
  EXPECT_FALSE(is_knowing_orphan("Insight", supports));
  EXPECT_TRUE(is_knowing_orphan("insight", raised));
  EXPECT_FALSE(is_knowing_orphan("project"));
  EXPECT_FALSE(is_knowing_orphan(nullptr));
}

}  // namespace
}  // namespace zephol
