/*
 * Exercises the retriever on small graphs, mostly parsed from inline markup, and compares the
 * resulting ids, flags and metadata with fixed expectations. Three helpers shorten the work: one
 * parses text into an index, the others reduce cards and stubs to lists of strings. Some search
 * tests also write a pack into a temporary directory and load the index back from it. Several
 * graphs are shared between tests, so changing one of them can change expected lists in more than
 * one place.
 */
#include "retrieval/retriever.h"
#include "retrieval/word_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "retrieval/sparse.h"
#include "support/testutil.h"
#include "util/text.h"
#include "zmd/parser.h"

namespace zephol {
namespace {

using Ids = std::vector<std::string>;

// Gives each retriever an index of its own, so no lazily built state carries over between tests.
std::shared_ptr<const GraphIndex> index_of(std::string_view zmd) {
  return std::make_shared<const GraphIndex>(parse_zmd(zmd));
}

// Keeps the card order, so comparing the lists also checks the ranking.
Ids card_ids(const RetrievalResult& r) {
  Ids out;
  for (const Card& c : r.cards) out.push_back(c.id);
  return out;
}

// Joins role, target and direction into one string, such as "supports:child:child", so that one
// comparison covers order and content.
Ids stub_targets(const std::vector<Stub>& stubs) {
  Ids out;
  for (const Stub& s : stubs) out.push_back(s.rel + ":" + s.target_id + ":" + s.direction);
  return out;
}

// Covers closing by another entity's link and by a truthy field, and a "no" that does not close.
// Tri is an open question that is both contradicted and superseded, so it collects all three
// flags.
const char* kFlags =
    "[[?Q Closed]]\n"
    "[[*Closer]]\n"
    ">>closes: [[?Q Closed]]\n"
    "[[?Q Resolved]]\n"
    ">>resolved: Yes\n"
    "[[?Q Open]]\n"
    ">>resolved: no\n"
    "[[*A]]\n"
    ">>contradicts: [[*B]]\n"
    "[[*Newer]]\n"
    ">>supersedes: [[*Older]]\n"
    "[[?Tri]]\n"
    "[[?Other]]\n"
    ">>contradicts: [[?Tri]]\n"
    ">>supersedes: [[?Tri]]\n";

// The ids appear both as display name ("Q Closed") and as canonical id ("q_resolved"), and both
// must resolve. Newer and Other show that the superseding side is not flagged as superseded.
TEST(RetrieverFlags, OpenContradictedSuperseded) {
  Retriever r(index_of(kFlags));
  const std::vector<std::pair<std::string, Ids>> cases = {
      {"Q Closed", {}},
      {"q_resolved", {}},
      {"q_open", {"open"}},
      {"a", {"contradicted"}},
      {"b", {"contradicted"}},
      {"newer", {}},
      {"older", {"superseded"}},
      {"tri", {"open", "contradicted", "superseded"}},
      {"other", {"open", "contradicted"}},
      {"nobody", {}},
  };
  for (const auto& [id, flags] : cases) EXPECT_EQ(r.flags(id), flags) << id;
}

// Low is written before High but referenced less, so a ranking that kept the written order would
// fail here.
TEST(RetrieverStubs, RankedByRolePriorityThenReferences) {
  Retriever r(index_of(
      "[[*X]]\n"
      ">>derived-from: [[Low]], [[High]]\n"
      ">>supports: [[Child]]\n"
      "[[X]] →(uses) [[Tool]]\n"
      "[[X]] →(contradicts) [[Rival]]\n"
      "[[High]] and [[High]] and [[High]] and [[Tool]] [[Tool]] [[Tool]] [[Tool]] [[Tool]]\n"));
  // Tool is mentioned most often, yet it comes last: "uses" is not among the ranked roles and gets
  // 99, while "contradicts" gets 5.
  EXPECT_EQ(stub_targets(r.ranked_stubs("x")),
            (Ids{"derived-from:high:parent", "derived-from:low:parent", "supports:child:child",
                 "contradicts:rival:parent", "uses:tool:neighbor"}));
  EXPECT_EQ(r.ranked_stubs("x", 2).size(), 2u);
  // A contradicting target is parent and child under one role: listed once, as parent.
  EXPECT_EQ(stub_targets(r.ranked_stubs("rival")), (Ids{"contradicts:x:parent"}));
  // A target missing from the index still yields a stub, with its id as label and the generic
  // type.
  Stub ghost = r.stub("uses", "ghost", "neighbor");
  EXPECT_EQ(ghost.target_label, "ghost");
  EXPECT_EQ(ghost.target_type, "entity");
}

// Looks the entity up by display name and expects the canonical id on the card.
TEST(RetrieverCards, CardFieldsPhaseAndMeasurements) {
  Retriever r(index_of(
      "[[*Pricing V2]]\n"
      ">>rationale: per-space price\n"
      ">>derived-from: [[*Per Seat Punitive]]\n"
      "[[*Pricing V2]] →(contradicts) [[*Flat Fee]]\n"));
  RetrievalResult res = r.expand("Pricing V2");
  ASSERT_EQ(card_ids(res), Ids{"pricing_v2"});
  const Card& c = res.cards[0];
  EXPECT_EQ(c.label, "Pricing V2");
  EXPECT_EQ(c.layer, "knowing");
  EXPECT_EQ(c.phase, "event");
  // Fixes the whole text form: type and flags in the heading, then the fields, then the stubs by
  // role rank. The derivation shows up twice, once as a written field and once as a stub.
  EXPECT_EQ(c.to_text(),
            "* Pricing V2  (decision)  [contradicted]\n"
            "  rationale: per-space price\n"
            "  derived-from: [[*Per Seat Punitive]]\n"
            "  ← derived-from  Per Seat Punitive [decision] [stub]\n"
            "  ← contradicts  Flat Fee [decision] [stub]");
  EXPECT_EQ(res.meta["op"], "expand");
  EXPECT_EQ(res.meta["hops"], 1);
  EXPECT_EQ(res.meta["touched"], 1);
  // With a single card the estimate is that card's length in code points divided by 4, rounded
  // down.
  EXPECT_EQ(res.meta["tokens_est"], utf8_length(c.to_text()) / 4);
  EXPECT_TRUE(res.meta["latency_ms"].is_number());
  // An unknown id is an empty result with metadata, not a failure.
  EXPECT_TRUE(r.expand("nobody").cards.empty());
  EXPECT_EQ(r.expand("nobody").meta["touched"], 0);
}

// Nine links exceed the usual six stubs but stay well below the 99 of a full card, so the two
// sizes tell the two kinds of card apart.
TEST(RetrieverCards, ExpandShowsEveryStubWhileCardsShowSix) {
  std::string zmd = "[[Hub]]\n";
  for (int i = 0; i < 9; ++i) zmd += "[[Hub]] →(uses) [[Spoke " + std::to_string(i) + "]]\n";
  Retriever r(index_of(zmd));
  EXPECT_EQ(r.expand("hub").cards[0].stubs.size(), 9u);
  EXPECT_EQ(r.recall_facts("Hub").cards[0].stubs.size(), 6u);
  EXPECT_EQ(r.recall_facts("hub").meta["op"], "recall_facts");
}

// Two names share "pricing" and just one entity contains "plan"; Plain has no fields at all. The
// Korean entry checks matching on text outside ASCII.
const char* kSearch =
    "[[Pricing Model]]\n"
    ">>plan: monthly plan\n"
    "[[Pricing Other]]\n"
    ">>note: nothing else\n"
    "[[Plain]]\n"
    "[[가격 정책]]\n"
    ">>설명: 좌석당 가격\n";

TEST(RetrieverFind, InMemoryTermMatchCountsTerms) {
  Retriever r(index_of(kSearch));
  // Pricing Model contains both terms and scores 2, Pricing Other contains one and scores 1.
  // "Plain" does not contain "plan" and stays out.
  EXPECT_EQ(card_ids(r.find("pricing plan", 5)), (Ids{"pricing_model", "pricing_other"}));
  // Both spellings become one term after lower-casing, given twice, so the only entity that
  // contains it scores 2.
  EXPECT_EQ(card_ids(r.find("PLAN plan", 5)), (Ids{"pricing_model"}));
  EXPECT_EQ(card_ids(r.find("가격", 5)), (Ids{"가격_정책"}));
  // A blank query has no terms, and must not be taken as a match for everything.
  EXPECT_TRUE(r.find("   ", 5).cards.empty());
  EXPECT_TRUE(r.find("zebra", 5).cards.empty());
  EXPECT_EQ(r.find("pricing", 1).cards.size(), 1u);
  EXPECT_EQ(r.find("pricing", 1).meta["op"], "find");
}

// Neighbouring entities' texts never join into one match; a term that occurs several
// times in one entity counts once; equal scores go to the most referenced, then index order.
TEST(RetrieverFind, TermMatchStaysInsideOneEntity) {
  Retriever r(index_of("[[Alpha]]\n>>note: ends with abc\n\n[[Def Start]]\n>>note: def\n\n"
                       "[[Echo]]\n>>note: abc abc abc\n\n[[Fox]]\n>>note: abc\n>>knows: [[Hub]]\n\n"
                       "[[Hub]]\n>>note: abc\n\n[[Gulf]]\n>>note: abc def\n>>knows: [[Hub]]\n"));
  // Alpha's text ends in "abc" and the next one begins with "def", so this would match if the line
  // feed between them were missing.
  EXPECT_TRUE(r.find("abcdef", 5).cards.empty());
  // Gulf alone holds both terms and scores 2 against 1 for the others that match.
  EXPECT_EQ(card_ids(r.find("abc def", 6))[0], "gulf");
  const Ids abc = card_ids(r.find("abc", 6));
  EXPECT_EQ(abc.front(), "hub");  // referenced twice
  // Echo holds the term three times and still takes its place in index order, level with entities
  // that hold it once.
  EXPECT_EQ(Ids(abc.begin() + 1, abc.end()), (Ids{"alpha", "echo", "fox", "gulf"}));
}

TEST(RetrieverFind, PhaseWeightReranksCandidates) {
  // Both match once; the expired one has more references and comes first in the list,
  // but 1 × 0.3 < 0.5 × 1 puts the current one ahead, even for k = 1.
  Retriever r(index_of(
      "[[Report Old]] [[Report Old]] [[Report Old]]\n"
      "[[Report Old]]\n"
      ">>valid_until: 2000-01-01\n"
      "[[Report New]]\n"
      ">>type: person\n"));
  EXPECT_EQ(card_ids(r.find("report", 2)), (Ids{"report_new", "report_old"}));
  // The pool is max(3, 12) = 12 here, so the current entity is among the candidates although it
  // ranks second before weighting.
  EXPECT_EQ(card_ids(r.find("report", 1)), (Ids{"report_new"}));
  // The weight is a floating-point product or table value, so it is compared within a tolerance.
  EXPECT_NEAR(r.phase_weight("report_old", Retriever::now_seconds()), 0.3, 1e-9);
  // An id without an entity gets the neutral weight at any time, here even at time 0.
  EXPECT_EQ(r.phase_weight("nobody", 0), 1.0);
}

TEST(RetrieverFind, UsesThePackAndFallsBackToTermMatch) {
  // Declared before the pack, so it is destroyed after it and the database file's directory
  // outlives its user.
  testing::TempDir dir;
  auto pack = std::shared_ptr<ZepholPack>(ZepholPack::create((dir.path() / "i.db").string()));
  pack->materialize(parse_zmd(kSearch));
  // The index is read back from the pack, so both hold the same entities.
  Retriever full(pack->hydrate(), pack);
  EXPECT_EQ(card_ids(full.find("monthly", 5)), Ids{"pricing_model"});
  EXPECT_EQ(card_ids(full.find("가격 정책", 5)), Ids{"가격_정책"});
  // Full text has no prefix match: "pric" falls through to the in-memory term match.
  EXPECT_EQ(card_ids(full.find("pric", 5)), (Ids{"pricing_model", "pricing_other"}));

  // Ids from the pack that the index does not hold yield no card.
  Retriever partial(index_of("[[Pricing Other]]\n>>note: nothing else\n"), pack);
  EXPECT_EQ(card_ids(partial.find("pricing", 5)), Ids{"pricing_other"});

  // With a sparse encoder and postings the hybrid search runs; the exact name comes first.
  auto lexical = std::make_shared<LexicalEncoder>();
  testing::TempDir dir2;
  auto pack2 = std::shared_ptr<ZepholPack>(ZepholPack::create((dir2.path() / "j.db").string()));
  MaterializeOptions options;
  // The encoder is needed twice: here, to store postings, and in the retriever below, to encode
  // the query. If either were missing, find() would use plain full text.
  options.sparse = lexical.get();
  pack2->materialize(parse_zmd(kSearch), options);
  Retriever hybrid(pack2->hydrate(), pack2, {}, lexical);
  // Both pricing entities can match, so just the first place is checked.
  EXPECT_EQ(card_ids(hybrid.find("Pricing Other", 5))[0], "pricing_other");
}

// "cost" occurs nowhere in the stored text. The synonym group is the only bridge to "Price List",
// so a hit proves that the sparse list reached the result.
TEST(RetrieverFind, ThesaurusEncoderReachesSynonymsEndToEnd) {
  testing::TempDir dir;
  auto thesaurus = std::make_shared<ThesaurusEncoder>(
      std::vector<std::vector<std::string>>{{"price", "cost"}});
  auto pack = std::shared_ptr<ZepholPack>(ZepholPack::create((dir.path() / "t.db").string()));
  MaterializeOptions options;
  options.sparse = thesaurus.get();
  pack->materialize(parse_zmd("[[Price List]]\n>>what: monthly tiers\n[[Other]]\n"), options);
  // The manifest records which encoder wrote the postings.
  EXPECT_EQ(pack->manifest_get("sparse_model"), "thesaurus");
  Retriever with(pack->hydrate(), pack, {}, thesaurus);
  EXPECT_EQ(card_ids(with.find("cost", 5)), Ids{"price_list"});
  // Without the encoder the full-text search finds nothing and the term match neither.
  Retriever without(pack->hydrate(), pack);
  EXPECT_TRUE(without.find("cost", 5).cards.empty());
}

TEST(RetrieverFind, WithoutAPackTheEncoderIsFusedWithTheTermMatch) {
  const char* text =
      "[[Apollo Launch]]\n>>what: Melanie was researching launch windows\n"
      "[[가격정책 메모]]\n>>what: 가격정책은 분기마다 본다\n"
      "[[Launch Party]]\n>>what: cake\n";
  // A null pack together with an encoder selects the fused in-memory path; the second retriever
  // has neither and uses the term match alone.
  Retriever with(index_of(text), nullptr, {}, engine_sparse_encoder());
  Retriever without(index_of(text));
  // The term match misses another inflection; the encoder's stems meet.
  EXPECT_TRUE(without.find("researched", 5).cards.empty());
  EXPECT_EQ(card_ids(with.find("researched", 5)), Ids{"apollo_launch"});
  // Both lists count: the term match's own hits stay.
  EXPECT_EQ(with.find("launch", 5).cards.size(), 2u);
  // Punctuation alone reaches neither list.
  EXPECT_TRUE(with.find("?!", 5).cards.empty());
}

// Four threads share one retriever and its pack. The first containers() call builds the
// containment map, so the threads compete for that build while others are searching.
TEST(RetrieverFind, SharedBetweenThreads) {
  testing::TempDir dir;
  auto pack = std::shared_ptr<ZepholPack>(ZepholPack::create((dir.path() / "i.db").string()));
  pack->materialize(parse_zmd(kSearch));
  Retriever r(pack->hydrate(), pack);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        // The workers count failures instead of asserting, and the main thread checks the total
        // once all of them have been joined.
        if (r.find("monthly plan", 3).cards.empty()) ++failures;
        if (r.recall_facts("plain").cards.size() != 1) ++failures;
        if (r.containers("pricing_model").size() != 0) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
}

// The graph behind the match, endeavor and DAG tests. It holds a deleted project, a goal nested in
// another goal, a question closed by a decision, moves that belong to no project, and a decision
// derived from an event, which lies in the subject layer.
const char* kGraph =
    "[[Apollo]]\n"
    ">>type: project\n"
    "[[Zeus]]\n"
    ">>type: project\n"
    "[[Old Project]]\n"
    ">>type: project\n"
    ">>deleted: true\n"
    "[[Moon Goal]]\n"
    ">>type: goal\n"
    ">>goal-of: [[Apollo]]\n"
    "[[Sub Goal]]\n"
    ">>type: goal\n"
    ">>part-of: [[Moon Goal]]\n"
    ">>favorite: yes\n"
    "[[*Use Rockets]]\n"
    ">>part-of: [[Apollo]]\n"
    ">>derived-from: [[Thrust Insight]]\n"
    ">>closes: [[?Which Fuel]]\n"
    "[[Thrust Insight]]\n"
    ">>type: insight\n"
    ">>derived-from: [[?How To Fly]]\n"
    "[[?How To Fly]]\n"
    "[[?Which Fuel]]\n"
    "[[Lonely Goal]]\n"
    ">>type: goal\n"
    "[[Stray Idea]]\n"
    ">>type: idea\n"
    "[[Rocket Concept]]\n"
    ">>type: concept\n"
    "[[Thrust Insight]] →(uses) [[Rocket Concept]]\n"
    "[[*Zeus Choice]]\n"
    ">>part-of: [[Zeus]]\n"
    ">>status: Done\n"
    "[[*Old Call]]\n"
    ">>part-of: [[Old Project]]\n"
    "[[!Fuel Blocker]]\n"
    ">>status: done\n"
    "[[*Go Live]]\n"
    ">>derived-from: [[Launch Day]]\n"
    "[[Launch Day]]\n"
    ">>type: event\n";

TEST(RetrieverMatch, Constraints) {
  Retriever r(index_of(kGraph));
  struct Case {
    MatchQuery q;
    Ids ids;
  };
  // Fills a default query, so a case names just the constraints it is about.
  auto q = [](auto fill) {
    MatchQuery m;
    fill(m);
    return m;
  };
  // "part_of" must find the links written "part-of". Which Fuel is closed, so one open question is
  // left. Sub Goal belongs to Apollo through Moon Goal, and Apollo itself does not appear among
  // its own subject-layer members. In the last case three projects and one event qualify, and the
  // limit cuts them to two.
  const std::vector<Case> cases = {
      {q([](MatchQuery& m) { m.role = {"part_of"}; m.type = {"decision"}; }),
       {"use_rockets", "zeus_choice", "old_call"}},
      {q([](MatchQuery& m) { m.role = {"closes"}; m.target_type = {"question"}; }),
       {"use_rockets"}},
      {q([](MatchQuery& m) { m.role = {"closes"}; m.target_type = {"goal"}; }), {}},
      {q([](MatchQuery& m) { m.type = {"question"}; m.flags = {"open"}; }), {"how_to_fly"}},
      {q([](MatchQuery& m) { m.in_endeavor = "Apollo"; m.type = {"goal"}; }),
       {"moon_goal", "sub_goal"}},
      {q([](MatchQuery& m) { m.in_endeavor = "apollo"; m.layer = "subject"; }), {}},
      {q([](MatchQuery& m) { m.layer = "subject"; m.type = {"project", "event"}; m.limit = 2; }),
       {"apollo", "zeus"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    RetrievalResult res = r.match(cases[i].q);
    Ids got = card_ids(res);
    Ids want = cases[i].ids;
    // Both sides are sorted because this test is about membership, not ranking.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "case " << i;
    EXPECT_EQ(res.meta["op"], "match");
  }
  // The nearest container comes first.
  EXPECT_EQ(r.containers("sub_goal"), (Ids{"moon_goal", "apollo"}));
}

// The document is assembled by hand, because the parser makes entities out of linked names and the
// target here must have none.
TEST(RetrieverMatch, EndeavorThatNamesNoEntityMatchesTheTextAsId) {
  ZMDDocument doc;
  for (const char* name : {"X", "Y"}) {
    ZMDEntity e;
    e.name = name;
    doc.entities.insert_or_assign(name, e);
  }
  // The two edges run in opposite directions, so X writes a link to the missing endeavor while Y
  // is merely its target.
  doc.edges.push_back({"X", "Ghost Town", "uses", "forward"});
  doc.edges.push_back({"Ghost Town", "Y", "uses", "forward"});
  Retriever r(std::make_shared<const GraphIndex>(std::move(doc)));
  MatchQuery m;
  m.in_endeavor = "ghost_town";
  EXPECT_EQ(card_ids(r.match(m)), Ids{"x"});  // Y is only pointed at
  m.in_endeavor = "Ghost Town";
  // Without an entity to resolve it, the text is compared as it stands, and "Ghost Town" differs
  // from the id "ghost_town".
  EXPECT_TRUE(r.match(m).cards.empty());
}

TEST(RetrieverAnchors, OpenFirstThenRichness) {
  Retriever r(index_of(
      "[[*Rich]]\n"
      ">>derived-from: [[*P1]], [[*P2]], [[*P3]]\n"
      "[[?Lonely Question]]\n"
      "[[Somebody]]\n"));
  Ids ids = card_ids(r.anchors());
  // Rich, its three parents and the question; Somebody is not in the knowing layer.
  ASSERT_EQ(ids.size(), 5u);
  // The question has no links at all, so only its open flag can put it ahead of Rich with three.
  EXPECT_EQ(ids[0], "lonely_question");
  EXPECT_EQ(ids[1], "rich");
  EXPECT_EQ(r.anchors(1).cards.size(), 1u);
  EXPECT_EQ(r.anchors().meta["op"], "anchors");
}

// Follows the links upstream and compares both the order of the cards and the depth reached.
TEST(RetrieverRecall, WhyChains) {
  Retriever r(index_of(
      "[[*Decision]]\n>>derived-from: [[Insight]]\n"
      "[[Insight]]\n>>type: insight\n>>derived-from: [[?Question]]\n"
      "[[*A]]\n>>contradicts: [[*B]]\n"));
  struct Case {
    std::string id;
    int depth;
    Ids ids;
    int hops;
  };
  // Depth 1 stops before the question. An entity with nothing upstream returns its own card and 0
  // hops, and a contradiction counts as an upstream step. An unknown id gives no card and 0 hops.
  const std::vector<Case> cases = {
      {"Decision", 6, {"decision", "insight", "question"}, 2},
      {"decision", 1, {"decision", "insight"}, 1},
      {"question", 6, {"question"}, 0},
      {"a", 6, {"a", "b"}, 1},
      {"nobody", 6, {}, 0},
  };
  for (const Case& c : cases) {
    RetrievalResult res = r.recall_why(c.id, c.depth);
    EXPECT_EQ(card_ids(res), c.ids) << c.id;
    EXPECT_EQ(res.meta["hops"], c.hops) << c.id;
    EXPECT_EQ(res.meta["op"], "recall_why");
  }
}

TEST(RetrieverRecall, OpenItemsAndConflicts) {
  Retriever r(index_of(
      "[[?Expiring]] [[?Expiring]] [[?Expiring]]\n"
      "[[?Expiring]]\n>>valid_until: 2000-01-01\n"
      "[[?Fresh]]\n"
      "[[?Done Question]]\n>>closed: true\n"
      "[[!Blocker]]\n>>status: resolved\n"
      "[[*A]]\n>>contradicts: [[*B]]\n"));
  // Done Question is closed and missing, while Blocker is listed in spite of its resolved status.
  // Expiring has the most references but comes last, because the weight is compared first and its
  // validity has ended.
  EXPECT_EQ(card_ids(r.recall_open()), (Ids{"fresh", "blocker", "expiring"}));
  // One contradicting link flags both ends, so both are returned.
  EXPECT_EQ(card_ids(r.recall_conflicts()), (Ids{"a", "b"}));
  EXPECT_EQ(card_ids(r.recall_conflicts("")), (Ids{"a", "b"}));
  EXPECT_EQ(card_ids(r.recall_conflicts("B")), (Ids{"b"}));
  // An entity that exists but carries no such flag gives an empty result.
  EXPECT_TRUE(r.recall_conflicts("fresh").cards.empty());
  EXPECT_EQ(r.recall_conflicts().meta["op"], "recall_conflicts");
}

TEST(RetrieverReasoning, EndeavorsMovesAndParts) {
  Retriever r(index_of(kGraph));
  Ids apollo(r.endeavor_moves("apollo").begin(), r.endeavor_moves("apollo").end());
  std::sort(apollo.begin(), apollo.end());
  // Sub Goal hangs off Moon Goal by containment only: not reached through reasoning links,
  // so it is no move of Apollo and stands as a top-level goal of its own.
  EXPECT_EQ(apollo, (Ids{"how_to_fly", "moon_goal", "thrust_insight", "use_rockets", "which_fuel"}));
  // Thrust Insight links to this concept, but being linked from a move does not make an entity
  // one. An endeavor is not a move either.
  EXPECT_FALSE(r.is_move("rocket_concept"));
  EXPECT_FALSE(r.is_move("apollo"));
  // Moon Goal is absent because it already counts as a move of Apollo. The deleted project is
  // still listed here, though the overview below leaves it out.
  EXPECT_EQ(r.top_endeavor_ids(), (Ids{"apollo", "zeus", "old_project", "sub_goal", "lonely_goal"}));
  // Go Live has a parent, but that parent is an event and leads to no endeavor.
  EXPECT_EQ(r.unfiled_moves(), (Ids{"stray_idea", "fuel_blocker", "go_live"}));

  std::vector<EndeavorRecord> overview = r.reasoning_endeavors();
  ASSERT_EQ(overview.size(), 4u);  // the deleted project is left out
  EXPECT_EQ(overview[0].id, "apollo");
  EXPECT_EQ(overview[0].moves, 5);
  EXPECT_EQ(overview[0].decisions, 1);
  EXPECT_EQ(overview[0].open, 1);  // which_fuel is closed by use_rockets
  EXPECT_EQ(overview[1].id, "zeus");
  // Sub Goal's neighbour Moon Goal is a move, so Sub Goal (1 move) precedes Lonely Goal.
  EXPECT_EQ((Ids{overview[2].id, overview[3].id}), (Ids{"sub_goal", "lonely_goal"}));
  // Compares the serialised text, which also fixes the key order. "Done" appears in lower case and
  // counts as done; the reference count is read from the retriever, so the test does not depend on
  // how mentions are counted.
  EXPECT_EQ(dump_compact(overview[1].to_dict()),
            R"({"id":"zeus","label":"Zeus","type":"project","status":"","moves":1,)"
            R"("decisions":1,"open":0,"refs":)" + std::to_string(r.refs("zeus")) + R"(,"parts":[{"id":"zeus_choice","label":"Zeus Choice",)"
            R"("type":"decision","status":"done","done":true,"open":false,"favorite":false}],)"
            R"("parts_done":1,"parts_total":1})");
  std::vector<PartRecord> parts = r.parts_of("apollo");
  // Parts are direct children: Sub Goal sits inside Moon Goal and is not a part of Apollo.
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].id, "use_rockets");  // "decision" sorts before "goal"
  EXPECT_EQ(parts[1].id, "moon_goal");
  EXPECT_TRUE(r.parts_of("moon_goal")[0].favorite);

  ProjectReasoning pr = r.project_reasoning("apollo");
  ASSERT_TRUE(pr.endeavor);
  EXPECT_EQ(pr.endeavor->label, "Apollo");
  // As many nodes as Apollo has moves; the endeavor itself is returned separately.
  EXPECT_EQ(pr.nodes.size(), 5u);
  Ids edges;
  for (const ReasoningEdge& e : pr.edges) edges.push_back(e.source + ">" + e.target + ":" + e.role);
  std::sort(edges.begin(), edges.end());
  // Links to the endeavor, such as Moon Goal's "goal-of", produce no edge. The edges are sorted
  // first, so their order is not tested.
  EXPECT_EQ(edges, (Ids{"thrust_insight>how_to_fly:derived-from",
                        "use_rockets>thrust_insight:derived-from", "use_rockets>which_fuel:closes"}));
  // An id that names nothing serialises the endeavor as null and keeps both lists as empty arrays.
  EXPECT_EQ(dump_compact(r.project_reasoning("nobody").to_dict()),
            R"({"endeavor":null,"nodes":[],"edges":[]})");
}

// Gamma comes last in the text but has the only move, so it leads. Beta is written before Alpha,
// so their final order must come from the label rather than the index.
TEST(RetrieverReasoning, EndeavorTiesBreakByLabel) {
  Retriever r(index_of(
      "[[Beta]]\n>>type: project\n[[Alpha]]\n>>type: project\n"
      "[[*Big]]\n>>part-of: [[Gamma]]\n[[Gamma]]\n>>type: project\n"));
  Ids order;
  for (const auto& e : r.reasoning_endeavors()) order.push_back(e.id);
  EXPECT_EQ(order, (Ids{"gamma", "alpha", "beta"}));
}

TEST(RetrieverReasoning, DagIncludesSubjectParentsAsRoots) {
  Retriever r(index_of(kGraph));
  ReasoningDag dag = r.reasoning_dag();
  // Launch Day is an event outside the knowing layer, and enters the graph because Go Live derives
  // from it.
  auto node = std::find_if(dag.nodes.begin(), dag.nodes.end(),
                           [](const DagNode& n) { return n.id == "launch_day"; });
  ASSERT_NE(node, dag.nodes.end());
  EXPECT_EQ(node->layer, "subject");
  // The edge runs from the thought to what it derives from.
  EXPECT_NE(std::find(dag.edges.begin(), dag.edges.end(),
                      ReasoningEdge{"go_live", "launch_day", "derived-from"}),
            dag.edges.end());
  EXPECT_EQ(dag.meta["op"], "reasoning_dag");
  EXPECT_EQ(dag.meta["nodes"], dag.nodes.size());
  EXPECT_EQ(dag.meta["edges"], dag.edges.size());
  EXPECT_EQ(dag.to_dict()["nodes"].size(), dag.nodes.size());
}

// The concept, the project and the person also share words with the query, yet just the question
// and the insight may be proposed as parents.
TEST(RetrieverReasoning, SuggestParents) {
  Retriever r(index_of(
      "[[?Which plan is cheaper]]\n"
      "Mentioned again: [[Which plan is cheaper]]\n"
      "[[Cloud Plan]]\n>>type: concept\n"
      "[[Cheaper Plan Project]]\n>>type: project\n"
      "[[Plan Person]]\n>>type: person\n"
      "[[Cheap Insight]]\n>>type: insight\n>>note: a plan\n"));
  // The type is passed with a capital letter and must still be recognised as a decision, for which
  // a question is offered under the role "closes".
  auto c = r.suggest_parents("Use the cheaper cloud plan", 4, std::nullopt, "Decision");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(dump_compact(c[0].to_dict()),
            R"({"id":"which_plan_is_cheaper","label":"Which plan is cheaper","type":"question",)"
            R"("role":"closes","score":6.4})");
  EXPECT_EQ(c[1].id, "cheap_insight");
  EXPECT_EQ(c[1].role, "derived-from");
  // The role depends on the type of the new thought: an insight derives from its parent where a
  // decision would close it.
  EXPECT_EQ(r.suggest_parents("Use the cheaper cloud plan", 4, std::nullopt, "insight")[0].role,
            "derived-from");
  // Excluding the best candidate moves the next one up, so a thought being edited need not be
  // offered to itself.
  EXPECT_EQ(r.suggest_parents("cheaper plan", 4, "which_plan_is_cheaper")[0].id, "cheap_insight");
  EXPECT_EQ(r.suggest_parents("cheaper plan", 1).size(), 1u);
  EXPECT_TRUE(r.suggest_parents("a b c", 4).empty());  // one-character words are dropped
}

}  // namespace
}  // namespace zephol
