/*
 * Checks the ZMD parser from two sides. The parser tests feed short texts to parse_zmd and compare
 * the resulting document with literals, mostly after flattening entities, edges and fields into
 * one string, so order, counts and spelling are checked together. The pattern tests run the
 * hand-written reference and arrow scanners beside their PCRE2 counterparts and require identical
 * matches. No state passes between tests, and a failure prints the case label or the input text.
 */
#include "zmd/parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "zmd/patterns.h"

namespace zephol {
namespace {

// Entities come out in the document's own iteration order, so expectations pin the order of
// registration as well as the content. An empty sigil leaves two colons side by side, as in
// "Thing:entity::1".
std::string entities_of(const ZMDDocument& doc) {
  std::string out;
  for (const auto& [name, e] : doc.entities) {
    if (!out.empty()) out += "; ";
    out += name + ":" + e.type + ":" + e.sigil + ":" + std::to_string(e.references);
  }
  return out;
}

// Source and target are printed as stored, so a backward arrow appears already turned round: A
// ←(raises) B reads "B>A:raises:b". With no label the two colons meet, as in "D>C::b".
std::string edges_of(const ZMDDocument& doc) {
  std::string out;
  for (const ZMDEdge& e : doc.edges) {
    if (!out.empty()) out += "; ";
    out += e.source + ">" + e.target + ":" + e.label + (e.direction == "backward" ? ":b" : "");
  }
  return out;
}

// The number after "@" is the field's timestamp cut to whole seconds. A field without a timestamp
// falls back to 0, so "@0" marks one that no date line preceded.
std::string fields_of(const ZMDEntity& e) {
  std::string out;
  for (const auto& [k, v] : e.fields) {
    if (!out.empty()) out += "; ";
    out += k + "=" + v + "@" + std::to_string(static_cast<long long>(e.field_ts.get_or(k, 0.0)));
  }
  return out;
}

// Spaces are replaced one for one, not trimmed or merged, and a tab is kept. "A B" and "a_b"
// therefore share the id "a_b", while lower-casing also reaches non-ASCII letters such as Ä.
TEST(EntityId, LowerCasesAndUnderscoresSpacesOnly) {
  struct Case {
    const char* name;
    const char* id;
  } cases[] = {
      {"Pricing V2", "pricing_v2"},
      {"\xC3\x84" "B C", "\xC3\xA4" "b_c"},  // ÄB C
      {"A\tB", "a\tb"},
      {" Lead ", "_lead_"},
      {"a_b", "a_b"},
      {"A B", "a_b"},
      {"Q&A: v1.0", "q&a:_v1.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(entity_id(c.name), c.id) << c.name;
}

// The grammar, construct by construct: input → registered entities and edges.
TEST(ZmdParser, GrammarTable) {
  // A reference inside an arrow or a field value counts twice, a plain one once: "[[A]] -> [[B]]"
  // gives 2 and 2, and the self link gives 4. Arrow ends are also registered ahead of plain
  // references, which is why "[[A]] x" followed by "[[B]] --> [[C]]" lists B and C before A.
  struct Case {
    const char* what;
    const char* text;
    const char* entities;
    const char* edges;
  } cases[] = {
      {"plain text", "just words\n", "", ""},
      {"sigils give types", "[[!Outage]] [[?Why]] [[*Go]] [[>Ship]] [[@Ana]] [[~Flow]] [[Thing]]",
       "Outage:blocker:!:1; Why:question:?:1; Go:decision:*:1; Ship:action:>:1; Ana:person:@:1; "
       "Flow:concept:~:1; Thing:entity::1",
       ""},
      {"first spelling wins", "[[Alpha]] then [[alpha]]", "Alpha:entity::2", ""},
      {"arrow spelling registers first", "[[Beta]]\n[[beta]] -> [[Gamma]]",
       "beta:entity::3; Gamma:entity::2", "beta>Gamma:"},
      {"empty brackets are no reference", "[[]] [[ ]]", "", ""},
      {"bare sigil is a name of its own that normalises away", "[[!]]", "", ""},
      {"decorations are dropped", "[[- Task one]] [[\xE2\x9C\xA8 Spark]]",
       "Task one:entity::1; Spark:entity::1", ""},
      {"inline type", "[[Launch Plan #decision]]", "Launch Plan:decision::1", ""},
      {"forward arrows", "[[A]] \xE2\x86\x92(part of) [[B]]\n[[C]] --> [[D]]",
       "A:entity::2; B:entity::2; C:entity::2; D:entity::2", "A>B:part of; C>D:"},
      {"backward arrows", "[[A]] \xE2\x86\x90(raises) [[B]]\n[[C]] <-- [[D]]",
       "B:entity::2; A:entity::2; D:entity::2; C:entity::2", "B>A:raises:b; D>C::b"},
      {"arrow over a line break", "[[A]]\n-> [[B]]", "A:entity::2; B:entity::2", "A>B:"},
      {"arrow inside a name is no edge", "[[A -> B]]", "A -> B:entity::1", ""},
      {"lazy name spans inner brackets", "[[A]] and [[B]] -> [[C]]",
       "A]] and [[B:entity::1; C:entity::2; A:entity::1; B:entity::1", "A]] and [[B>C:"},
      {"self link kept", "[[A]] -> [[a]]", "A:entity::4", "A>A:"},
      {"arrow edge across lines", "[[Root]]\n\xE2\x86\x92(leads to) [[Next]]",
       "Root:entity::2; Next:entity::2", "Root>Next:leads to"},
      {"loose edge", "[[ Root ]] is here\n\xE2\x86\x92(leads to) some [[@Next]]",
       "Root:entity::2; Next:person:@:2", "Root>Next:leads to"},
      {"loose edge from the last plain line", "[[A]] x\n[[B]] --> [[C]]\n\xE2\x86\x92 [[D]]",
       "B:entity::3; C:entity::2; D:entity::2; A:entity::1", "B>C:; B>D:"},
      {"loose edge needs a new pair", "[[A]] -> [[B]]\n[[A]] text\n\xE2\x86\x92 [[B]]",
       "A:entity::3; B:entity::3", "A>B:"},
      {"derived-from field", "[[A]]\n>>derived-from: [[X]], [[Y]]",
       "A:entity::1; X:entity::2; Y:entity::2", "A>X:derived-from; A>Y:derived-from"},
      {"repeated reasoning field counts but adds no edge",
       "[[A]]\n>>derived-from: [[X]], [[Y]]\n>>derived-from: [[X]], [[Y]]",
       "A:entity::1; X:entity::4; Y:entity::4", "A>X:derived-from; A>Y:derived-from"},
      {"containment field role", "[[Task]]\n>>part-of: [[Proj]]", "Task:entity::1; Proj:entity::2",
       "Task>Proj:part_of"},
      {"alternative spelling", "[[Q]]\n>>raised_by: [[B]]", "Q:entity::1; B:entity::2", "Q>B:raises"},
      {"self reference in a field is no edge", "[[A]]\n>>supports: [[a]]", "A:entity::3", ""},
      {"relation line keeps the owner",
       "[[Owner]]\n[[X]] -> [[Y]]\n>>supports: [[Z]]",
       "X:entity::2; Y:entity::2; Owner:entity::1; Z:entity::2",
       "X>Y:; Owner>Z:supports"},
      {"think body is masked",
       "@@note on=A\n[[Hidden]] -> [[Gone]]\n@@\n[[Shown]]", "Shown:entity::1", ""},
      {"unknown think type is text", "@@idea on=A\n[[Seen]]\n@@", "Seen:entity::1", ""},
      {"code fence is removed", "```\n[[Hidden]]\n```\n[[Shown]]", "Shown:entity::1", ""},
      {"meta section cut off", "[[Body]]\n---\n@scribe [[Tail]]", "Body:entity::1", ""},
      {"hyphen line without marks stays body", "[[Body]]\n---\n[[Tail]]",
       "Body:entity::1; Tail:entity::1", ""},
      {"state change registers", "[[Launch]]: planned -- shipped", "Launch:entity::2", ""},
  };
  // Each row is parsed into a new document, so rows can be added or reordered without changing the
  // counts of others.
  for (const auto& c : cases) {
    ZMDDocument doc = parse_zmd(c.text);
    EXPECT_EQ(entities_of(doc), c.entities) << c.what;
    EXPECT_EQ(edges_of(doc), c.edges) << c.what;
  }
}

// One realistic note in which the date line, fields, a relation and a state change act on each
// other, which the single-construct rows do not cover.
TEST(ZmdParser, ExampleBlock) {
  const char* text =
      "## Weekly review\n"
      "_2025-03-02 09:15:00 UTC_\n"
      "[[*Adopt Weekly Review]]\n"
      ">>alias: Weekly Review\n"
      ">>why: reviews catch slips early\n"
      ">>derived-from: [[?How To Catch Slips]]\n"
      ">>_visibility_why: masked\n"
      "[[Review Ritual]] \xE2\x86\x92(part of) [[Team Rituals]]\n"
      ">>cadence: weekly\n"
      "[[Launch]]: planned -- shipped\n";
  ZMDDocument doc = parse_zmd(text);
  EXPECT_EQ(entities_of(doc),
            "Review Ritual:entity::2; Team Rituals:entity::2; Adopt Weekly Review:decision:*:1; "
            "How To Catch Slips:question:?:2; Launch:entity::2");
  EXPECT_EQ(edges_of(doc),
            "Review Ritual>Team Rituals:part of; Adopt Weekly Review>How To Catch "
            "Slips:derived-from");
  // The relation line about Review Ritual does not take over ownership, so the cadence field
  // written below it still lands on this entity.
  const ZMDEntity& d = doc.entities.at("Adopt Weekly Review");
  // Every field here carries 1740906900, which is 2025-03-02 09:15:00 UTC from the date line above
  // the entity.
  EXPECT_EQ(fields_of(d),
            "alias=Weekly Review@1740906900; why=reviews catch slips early@1740906900; "
            "derived-from=[[?How To Catch Slips]]@1740906900; cadence=weekly@1740906900");
  // A ">>_visibility_" line is stored under the field name that follows the prefix, here "why",
  // and must not show up as a field itself.
  EXPECT_EQ(d.field_visibility.get_or("why", ""), "masked");
  EXPECT_FALSE(d.fields.contains("_visibility_why"));
  EXPECT_EQ(d.aliases, std::vector<std::string>{"Weekly Review"});
  // An alias is entered in lower case under two keys, one with the space and one with an
  // underscore, so either form finds the owner.
  EXPECT_EQ(doc.alias_map.get_or("weekly review", ""), "Adopt Weekly Review");
  EXPECT_EQ(doc.alias_map.get_or("weekly_review", ""), "Adopt Weekly Review");
  // ASSERT stops the test here if the count is wrong, since the lines below index element 0.
  ASSERT_EQ(doc.state_changes.size(), 1u);
  EXPECT_EQ(doc.state_changes[0].entity, "Launch");
  EXPECT_EQ(doc.state_changes[0].from_state, "planned");
  EXPECT_EQ(doc.state_changes[0].to_state, "shipped");
  EXPECT_EQ(doc.raw, text);
}

// Tracks two running values down the text, the current owner and the current date. A field takes
// whatever both are at its line, and a field before the first entity has no owner.
TEST(ZmdParser, FieldOwnershipAndTimestamps) {
  const char* text =
      ">>orphan: nobody owns this\n"
      "[[A]]\n"
      ">>one: 1\n"
      "_2025-01-02_\n"
      ">>two: 2\n"
      "_2025-13-01 00:00:00_\n"
      "[[B]]\n"
      ">>three: 3\n"
      "_2025-01-03 10:00_\n"
      ">>four: 4\n"
      "_2025-01-04T01:02:03_\n"
      ">>has space: no\n"
      ">>five: [[C]] and more\n"
      ">>six: 6\n"
      "[[\xF0\x9F\x8E\x89]]\n"
      ">>seven: dropped\n";
  ZMDDocument doc = parse_zmd(text);
  // The date applies from its line onward: "one" stands above it and stays at 0, while "two" gets
  // 1735776000, midnight UTC on 2025-01-02.
  EXPECT_EQ(fields_of(doc.entities.at("A")), "one=1@0; two=2@1735776000");
  // A month of 13 is no timestamp; a time without seconds dates midnight.
  EXPECT_EQ(fields_of(doc.entities.at("B")),
            "three=3@1735776000; four=4@1735862400; five=[[C]] and more@1735952523; "
            "six=6@1735952523");
  EXPECT_EQ(fields_of(doc.entities.at("C")), "");
  // A name made of one emoji has nothing left after decorations are dropped. It still ends B's
  // ownership, as "seven" is missing from B's fields above.
  EXPECT_FALSE(doc.entities.contains("\xF0\x9F\x8E\x89"));
}

// Document-wide fields follow other rules than owned ones. A value runs over following lines up to
// a blank line or the next field, each line trimmed; an empty value swallows the next line even if
// that is a field; a repeated name keeps the last value; and only the first colon splits, so a URL
// stays whole.
TEST(ZmdParser, DocumentFields) {
  struct Case {
    const char* text;
    const char* expected;  // name=content, joined by "|"
  } cases[] = {
      {">>a: one\n>>b: two", "a=one|b=two"},
      {">>a: first\n  second  \n\n  third\n>>b: x", "a=first\nsecond|b=x"},
      {">>empty:\n>>next: value", "empty=>>next: value"},
      {"  >>indented: no", ""},
      {">>has space: no", ""},
      {">>a: 1\n>>a: 2", "a=2"},
      {">>a:", ""},
      {">>url: http://x.y/z", "url=http://x.y/z"},
  };
  for (const auto& c : cases) {
    ZMDDocument doc = parse_zmd(c.text);
    std::string got;
    for (const auto& [k, v] : doc.fields) got += (got.empty() ? "" : "|") + k + "=" + v;
    EXPECT_EQ(got, c.expected) << c.text;
  }
  // The owner gets only the second of an empty-valued pair.
  ZMDDocument doc = parse_zmd("[[A]]\n>>empty:\n>>next: value");
  // Ownership is worked out line by line, so ">>next" counts as a field here although the
  // document-wide reading took it as the value of "empty".
  EXPECT_EQ(fields_of(doc.entities.at("A")), "next=value@0");
}

// The order of strength is declared type, inline type, sigil. "?" alone would give question, but
// "#goal" wins and the sigil is still kept. The declared " Decision " is trimmed and lower-cased,
// and the later "#task" does not replace it.
TEST(ZmdParser, DeclaredTypeOverridesInlineAndSigil) {
  ZMDDocument doc = parse_zmd("[[?Plan #goal]]\n[[Other #idea]]\n>>type: Decision \n[[other #task]]");
  EXPECT_EQ(entities_of(doc), "Plan:goal:?:1; Other:decision::2");
}

// The first block exercises the header attributes and body extraction, the second the odd header
// forms and closing rule, and the third has no closing line and so must not become a think.
TEST(ZmdParser, Thinks) {
  const char* text =
      "[[Host]]\n"
      "@@todo on=\"Pricing V2\" by=@@ana at=2025-03-01 status=OPEN due=2025-04-01 id=t1\n"
      "Ask @[[Bob Lee]] and @[[~Flow]] and @[[Bob Lee]] again.\n"
      "then> call\n"
      "then> two words\n"
      "@@\n"
      "@@note on=\"[[*Big Idea]]\" status=open due=x deleted=yes text=\"a \\\"q\\\" b\"\n"
      "@@\n"
      "body after empty header\n"
      "@@  \n"
      "@@insight\n"
      "never closed\n";
  ZMDDocument doc = parse_zmd(text);
  ASSERT_EQ(doc.thinks.size(), 2u);
  const ZMDThink& a = doc.thinks[0];
  EXPECT_EQ(a.type, "todo");
  // The host is stored as an entity id, not as written, so "Pricing V2" becomes "pricing_v2".
  EXPECT_EQ(a.host, "pricing_v2");
  EXPECT_EQ(a.author, "ana");
  EXPECT_EQ(a.at, "2025-03-01");
  EXPECT_EQ(a.status, "open");
  EXPECT_EQ(a.due, "2025-04-01");
  EXPECT_EQ(a.think_id, "t1");
  // Mentions are ids too, without their sigil, in order of first appearance; the second Bob Lee
  // adds nothing.
  EXPECT_EQ(a.mentions, (std::vector<std::string>{"bob_lee", "flow"}));
  // "two words" is left out because a follow-up must be a single word.
  EXPECT_EQ(a.then, std::vector<std::string>{"call"});
  EXPECT_FALSE(a.deleted);
  const ZMDThink& b = doc.thinks[1];
  EXPECT_EQ(b.type, "note");
  // Brackets and sigil are removed before the id is formed: "[[*Big Idea]]" gives "big_idea".
  EXPECT_EQ(b.host, "big_idea");
  EXPECT_EQ(b.status, "");
  EXPECT_EQ(b.due, "");
  EXPECT_TRUE(b.deleted);
  // The closing line right after the header leaves the body to the next closing line.
  EXPECT_EQ(b.body, "@@\nbody after empty header");
  // Soft tags create no entity; the unclosed block stays text.
  EXPECT_EQ(entities_of(doc), "Host:entity::1");
  // Text after an unclosed opener must survive in the prose, so a forgotten closing line does not
  // swallow the rest of the document.
  EXPECT_NE(doc.prose.find("never closed"), std::string::npos);
}

TEST(ZmdParser, MetaSectionAndMarks) {
  ZMDDocument doc = parse_zmd(
      "Text by @writer with !0.4 and !0.9\n[[@Ana Lee]]\n---\n@scribe @scribe !0.7 !0.8 #ops "
      "#ops [[Ignored]]");
  // Agents from the meta section come first and repeats are kept, then body marks, then person
  // references. "[[@Ana Lee]]" contributes just its first word.
  EXPECT_EQ(doc.agents, (std::vector<std::string>{"scribe", "scribe", "writer", "Ana"}));
  ASSERT_TRUE(doc.confidence.has_value());
  // With a meta section its last mark wins, 0.8 over 0.7, and the body's 0.4 and 0.9 are ignored.
  // Without one, the first body mark is used, as the second document shows with 0.4.
  EXPECT_DOUBLE_EQ(*doc.confidence, 0.8);
  EXPECT_EQ(doc.tags, (std::vector<std::string>{"ops", "ops"}));
  EXPECT_FALSE(doc.entities.contains("Ignored"));

  ZMDDocument body_only = parse_zmd("A !0.4 and !0.9 from [[@Ana Lee]]");
  // The fallback of -1 turns a missing confidence into an ordinary failure instead of reading an
  // empty optional.
  EXPECT_DOUBLE_EQ(body_only.confidence.value_or(-1), 0.4);
  EXPECT_EQ(body_only.agents, std::vector<std::string>{"Ana"});
  EXPECT_FALSE(parse_zmd("no marks").confidence.has_value());
}

// The alias is declared after Robert has been used as an entity, so folding must rewrite counts,
// edges and state changes already collected, not just later lookups.
TEST(ZmdParser, AliasesFoldWithinDocument) {
  ZMDDocument doc = parse_zmd(
      "[[Robert]]\n>>role: lost\n[[robert]] -> [[Team]]\n"
      "[[Bob]]\n>>alias: Robert, , Rob\n>>role: kept\n[[Team]] -> [[ROBERT]]\n"
      "[[Robert]]: new -- old");
  // Bob's 8 is 1 for "[[Robert]]", 2 for each of the two arrow ends, 1 for "[[Bob]]" and 2 for the
  // state change. Team's 4 comes from its two arrow ends.
  EXPECT_EQ(entities_of(doc), "Team:entity::4; Bob:entity::8");
  // Where both hold a role, Bob's own value stays and Robert's is lost. The alias field keeps its
  // raw text, including the empty item that the parsed alias list skips.
  EXPECT_EQ(fields_of(doc.entities.at("Bob")), "alias=Robert, , Rob@0; role=kept@0");
  EXPECT_EQ(doc.entities.at("Bob").aliases, (std::vector<std::string>{"Robert", "Rob"}));
  EXPECT_EQ(edges_of(doc), "Bob>Team:; Team>Bob:");
  ASSERT_EQ(doc.state_changes.size(), 1u);
  EXPECT_EQ(doc.state_changes[0].entity, "Bob");
}

// Two notions of owner meet here: the aka field is stored on A, which owns the lines, but the
// alias goes to B, the entity referenced last.
TEST(ZmdParser, AliasOwnerIsTheLastReferencedEntity) {
  ZMDDocument doc = parse_zmd("[[A]]\n>>derived-from: [[B]]\n>>aka: Bee\n>>note: x");
  EXPECT_EQ(doc.entities.at("B").aliases, std::vector<std::string>{"Bee"});
  EXPECT_EQ(fields_of(doc.entities.at("A")), "derived-from=[[B]]@0; aka=Bee@0; note=x@0");
  EXPECT_EQ(edges_of(doc), "A>B:derived-from");
}

// Groups accept field names with spaces, unlike owned fields, and a repeated field appends without
// removing duplicates, hence Lee twice. The alias and type lines form no group. After an arrow
// line the group owner is the right-hand entity, Proj, whereas ordinary fields would keep the
// previous owner.
TEST(ZmdParser, SemanticGroups) {
  ZMDDocument doc = parse_zmd(
      "[[Kim]]\n>>family members: [[Lee]], [[@Park]]\n>>alias: [[K]]\n>>type: person\n"
      ">>family members: [[Lee]]\n>:x\n[[A]] -> [[Proj]]\n>>schools: [[Uni]]");
  std::string got;
  for (const auto& [name, groups] : doc.semantic_groups) {
    for (const auto& [field, names] : groups) {
      got += name + "." + field + "=";
      for (const auto& n : names) got += n + ",";
      got += " ";
    }
  }
  EXPECT_EQ(got, "Kim.family members=Lee,Park,Lee, Proj.schools=Uni, ");
}

TEST(ZmdParser, Prose) {
  EXPECT_EQ(parse_zmd("  one\n\n\n\ntwo  \n").prose, "one\n\ntwo");
  // Field lines and the label after a real arrow disappear, and references shrink to their names.
  // "--(x)>" stays as typed because its label sits before the ">", which the arrow grammar does
  // not accept.
  EXPECT_EQ(parse_zmd("See [[*Plan]] \xE2\x86\x92(part of) [[Goal]] --(x)> [[Z]]\n>>why: it\n\nend")
                .prose,
            "See Plan \xE2\x86\x92 Goal --(x)> Z\n\nend");
}

TEST(ZmdParser, NeverFailsOnHostileBytes) {
  std::string bad = "[[\xff\xfe]] -> [[ok]]\n>>\xc3: [[\xe2\x82]]\n@@note on=\xf0\n\xed\xa0\x80\n@@\n";
  ZMDDocument doc = parse_zmd(bad);
  // The raw text must come back byte for byte, even where the input is not valid UTF-8.
  EXPECT_EQ(doc.raw, bad);
  EXPECT_TRUE(doc.entities.contains("ok"));
  // Long lines full of openers stay linear (no quadratic scan, no stack use).
  std::string long_line(200000, '[');
  long_line += " -> ";
  long_line += std::string(100000, ']');
  // Results are not inspected for these large inputs; the calls just have to return.
  parse_zmd(long_line);
  std::string many;
  // Each piece starts like an arrow, but "-(" has no ">", so 20000 beginnings lead to no edge. The
  // second line does the same with state changes that run into the next reference.
  for (int i = 0; i < 20000; ++i) many += "[[a]] -(";
  many += "\n";
  for (int i = 0; i < 20000; ++i) many += "[[x]]: a --";
  parse_zmd(many);
  parse_zmd(std::string(100000, '\n') + "---");
}

// The linear matchers give the same matches as PCRE2 running the grammar's patterns.
std::string describe(const std::vector<zmdscan::RefMatch>& refs) {
  // Byte offsets are included so that two matches with equal names but different extents do not
  // compare equal: "[[a]]" gives "0-5[|a] ".
  std::string out;
  for (const auto& r : refs) {
    out += std::to_string(r.begin) + "-" + std::to_string(r.end) + "[" + std::string(r.sigil) +
           "|" + std::string(r.name) + "] ";
  }
  return out;
}
// The "(" is printed only when a label was matched, so a missing label differs from an empty one.
// For "[[a]] -> [[b]]" the match spans 0-14, with the references at 0-5 and 9-14.
std::string describe(const std::vector<zmdscan::ArrowMatch>& arrows) {
  std::string out;
  for (const auto& a : arrows) {
    out += std::to_string(a.begin) + "-" + std::to_string(a.end) + "{" +
           describe(std::vector<zmdscan::RefMatch>{a.first}) + (a.has_label ? "(" : "") +
           std::string(a.label) + "}" + describe(std::vector<zmdscan::RefMatch>{a.second}) + " ";
  }
  return out;
}

// The matches hold views into the text, so it must outlive the comparison; describe copies what it
// needs into strings.
void expect_same_matches(const std::string& text) {
  EXPECT_EQ(describe(zmdscan::find_refs(text)), describe(zmdscan::find_refs_pcre(text))) << text;
  for (bool backward : {false, true}) {
    EXPECT_EQ(describe(zmdscan::find_arrows(text, backward)),
              describe(zmdscan::find_arrows_pcre(text, backward)))
        << text;
  }
}

TEST(ZmdPatterns, AgreeWithPcreOnTrickyInputs) {
  // Many of these turn on one character. In "[[!]]" no name is left after the sigil, so "!"
  // becomes the name; in "[[!]]]" the sigil is "!" and the name is "]". The multi-line cases test
  // that the stretches cut around arrows include both references.
  const char* cases[] = {
      "[[a]]",
      "[[!]]",
      "[[!]]]",
      "[[]]]",
      "[[[a]]]",
      "[[a]] -> [[b]]",
      "[[a]] and [[b]] -> [[c]]",
      "[[!a]]-->(x)[[?b]]",
      "[[a]] \xE2\x86\x92(l (m) ) [[b]] (n) [[c]]",
      "[[a]] ->() [[b]]",
      "[[a]] ->(x [[b]]",
      "[[a]]\n\n  -> \n [[b]]",
      "[[a\n]] -> [[b]]",
      "[[a]] <-- [[b]] <- [[c]]",
      "[[a]] \xE2\x86\x90 [[b]]",
      "[[x]] -> [[!]] [[y]]",
      "[[>]] -> [[>>]]",
      "[[a]] ->(p) [[b]] ->(q) [[c]]",
      // Edges whose parts sit on different lines, among lines without arrows.
      "intro [[z]]\n[[a]]\n \t\n\xC2\xA0\n-> [[b]]\ntail [[y]]",
      "[[a]]\n\xE2\x80\xA8\n\xE2\x86\x92(l)\n\n[[b]] x\n\n\n[[c]]\n<- [[d]]",
      "[[a]] ->\n\n[[b]] ->\n\n\n[[c]]\nprose [[d]] more\n\n\n",
      "[[p]] text\n\n[[q]]\n-> \n",
      "\n\n-> [[b]]\n[[a]]",
  };
  for (const char* c : cases) expect_same_matches(c);
}

TEST(ZmdPatterns, AgreeWithPcreOnRandomInputs) {
  // Whole tokens, not single bytes, make near-misses of the grammar frequent, and multi-byte
  // characters go in complete, so each text is valid UTF-8.
  const char* pieces[] = {"[[", "]]", "[", "]", "!", "?", "@", "~", ">", "-", "->", "<-", "(",
                          ")", " ", "\n", "a", "\xE2\x86\x92", "\xE2\x86\x90", "\xC2\xA0", "b"};
  // A fixed seed and plain modulo on the engine's output, whose sequence the C++ standard fixes,
  // give the same texts on every run and platform.
  std::mt19937 rng(12345);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    int len = static_cast<int>(rng() % 24);
    for (int i = 0; i < len; ++i) text += pieces[rng() % (sizeof pieces / sizeof *pieces)];
    expect_same_matches(text);
    // EXPECT failures do not stop a test, so this ends the loop at the first text that disagrees
    // instead of flooding the log.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace zephol
