/*
 * Pins down the behaviour of the legacy reader by parsing short texts and inspecting the resulting
 * records. Most of the cases mark spots where this reader is simpler than the main parser: where
 * types come from, which entity owns a field and what happens to think blocks. The rest cover
 * edges, marks, aliases, fences and malformed input.
 */
#include "legacy/reader.h"

#include <gtest/gtest.h>

#include <string>

namespace zephol::legacy {
namespace {

const ZMDEntity* entity(const ZMDDocument& doc, const std::string& name) {
  return doc.entities.find(name);
}

TEST(LegacyReader, NamesKeepTheirInlineTypeAndTypesComeFromSigilsOnly) {
  struct Case {
    const char* text;
    const char* name;
    const char* type;
  };
  // A declared type is stored as a plain field and leaves the entity's type alone, as the second
  // row shows. In the last row the lower-case mention resolves to the first spelling, which keeps
  // its sigil.
  const Case cases[] = {
      {"We chose [[Launch #decision]].", "Launch #decision", "entity"},
      {"[[Idea X]]\n>>type: insight", "Idea X", "entity"},
      {"[[*Adopt Review]] today", "Adopt Review", "decision"},
      {"[[!  -- DB down]]", "DB down", "blocker"},  // leading non-word run dropped
      {"[[~Flow]] and later [[flow]]", "Flow", "concept"},
  };
  for (const Case& c : cases) {
    ZMDDocument doc = parse_zmd(c.text);
    const ZMDEntity* e = entity(doc, c.name);
    ASSERT_NE(e, nullptr) << c.text;
    EXPECT_EQ(e->type, c.type) << c.text;
  }
  ZMDDocument doc = parse_zmd("[[Idea X]]\n>>type: insight");
  EXPECT_EQ(entity(doc, "Idea X")->fields.get_or("type", ""), "insight");
  // Two plain mentions give 2; neither stands next to an arrow, which would add to the count.
  EXPECT_EQ(entity(parse_zmd("[[~Flow]] and later [[flow]]"), "Flow")->references, 2);
}

TEST(LegacyReader, ThinkBlocksAreOrdinaryText) {
  ZMDDocument doc = parse_zmd("@@note on=x\nremember [[Budget]]\n>>why: money\n@@\n");
  ASSERT_NE(entity(doc, "Budget"), nullptr);
  // The value ends with its line because entity fields are read line by line. The closing "@@"
  // does not become part of it.
  EXPECT_EQ(entity(doc, "Budget")->fields.get_or("why", ""), "money");
  EXPECT_TRUE(doc.thinks.empty());
  EXPECT_NE(doc.prose.find("remember Budget"), std::string::npos);
}

TEST(LegacyReader, FieldsFollowTheLastReferencedNameAndMakeNoEdges) {
  ZMDDocument doc = parse_zmd(
      "[[*Switch DB]]\n"
      ">>derived-from: [[Old Plan]]\n"
      ">>why: cheaper\n"
      ">>_visibility_why: secret\n");
  EXPECT_TRUE(doc.edges.empty());
  ASSERT_NE(entity(doc, "Switch DB"), nullptr);
  // The derived-from line names Old Plan and thereby takes over ownership before its own value is
  // stored, so Switch DB is left with nothing.
  EXPECT_TRUE(entity(doc, "Switch DB")->fields.empty());
  const ZMDEntity* old = entity(doc, "Old Plan");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->fields.get_or("derived-from", ""), "[[Old Plan]]");
  EXPECT_EQ(old->fields.get_or("why", ""), "cheaper");
  EXPECT_EQ(old->fields.get_or("_visibility_why", ""), "secret");
  EXPECT_TRUE(old->field_visibility.empty());

  // A relation line also hands the owner to its first reference (the backward edge's target);
  // the owner is the raw trimmed name, so a decorated name owns nothing.
  doc = parse_zmd("[[A]] ← [[B]]\n>>x: 1\n[[- C]]\n>>y: 2\n");
  EXPECT_EQ(entity(doc, "A")->fields.get_or("x", ""), "1");
  EXPECT_TRUE(entity(doc, "C")->fields.empty());
}

TEST(LegacyReader, ArrowsLooseEdgesStateChangesAndMarks) {
  ZMDDocument doc = parse_zmd(
      "[[Plan]] →(part of) [[Roadmap]]\n"
      "[[Goal]] <-(blocks) [[!Outage]]\n"
      "[[Team]] meets weekly\n"
      "→(runs) the [[Standup]]\n"
      "[[Launch]]: planned -- shipped\n"
      "note by @ann !0.7\n"
      "---\n"
      "@scribe #ops !0.9\n");
  ASSERT_EQ(doc.edges.size(), 3u);
  EXPECT_EQ(doc.edges[0], (ZMDEdge{"Plan", "Roadmap", "part of", "forward"}));
  EXPECT_EQ(doc.edges[1], (ZMDEdge{"Outage", "Goal", "blocks", "backward"}));
  // The source comes from the line above the arrow, and the words between the label and the
  // reference are skipped.
  EXPECT_EQ(doc.edges[2], (ZMDEdge{"Team", "Standup", "runs", "forward"}));
  EXPECT_EQ(entity(doc, "Outage")->type, "blocker");
  ASSERT_EQ(doc.state_changes.size(), 1u);
  EXPECT_EQ(doc.state_changes[0].to_state, "shipped");
  // Agents from the marks block come before those found in the body. The confidence of 0.9
  // likewise comes from that block, so the 0.7 in the body is not used.
  EXPECT_EQ(doc.agents, (std::vector<std::string>{"scribe", "ann"}));
  EXPECT_EQ(doc.tags, (std::vector<std::string>{"ops"}));
  EXPECT_DOUBLE_EQ(doc.confidence.value_or(0), 0.9);
}

TEST(LegacyReader, AliasesFoldEntitiesAndRepointEdges) {
  ZMDDocument doc = parse_zmd(
      "[[Bob]]\n>>aka: Robert, Bobby\n"
      "[[@Robert]] → [[Tea]]\n");
  EXPECT_EQ(entity(doc, "Robert"), nullptr);
  const ZMDEntity* bob = entity(doc, "Bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->aliases, (std::vector<std::string>{"Robert", "Bobby"}));
  EXPECT_EQ(bob->sigil, "@");
  // Bob is mentioned once. Robert counts twice, once as the end of an arrow and once as a
  // reference, and folding adds the two: 1 + 2 = 3.
  EXPECT_EQ(bob->references, 3);
  ASSERT_EQ(doc.edges.size(), 1u);
  EXPECT_EQ(doc.edges[0].source, "Bob");
  EXPECT_EQ(doc.alias_map.get_or("robert", ""), "Bob");
}

TEST(LegacyReader, DocumentFieldsCodeFencesAndHostileInput) {
  ZMDDocument doc = parse_zmd(">>summary:\n  first\n  second\n\n```\n[[Hidden]]\n```\n");
  EXPECT_EQ(doc.fields.get_or("summary", ""), "first\nsecond");
  EXPECT_EQ(entity(doc, "Hidden"), nullptr);
  // Broken UTF-8 and long runs of brackets must still return a document, with the raw text equal
  // to the input rather than to its sanitized copy.
  for (std::string text : {std::string("[[\xff\xfe]] \xc3"), std::string(100000, '['),
                           "[[a" + std::string(50000, ']') + "]] -> [[b]]"}) {
    ZMDDocument d = parse_zmd(text);
    EXPECT_EQ(d.raw, text);
  }
}

}  // namespace
}  // namespace zephol::legacy
