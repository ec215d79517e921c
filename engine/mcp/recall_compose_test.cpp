/*
 * Checks the briefing text from the bottom up: first the helpers that format ages, labels, cells
 * and subjects, then the touch index that gives cards their provenance, then whole briefings. The
 * later tests build a real space with a small document and a few commits, ask its retriever for a
 * result, and compare what render() writes from that result, the history and the identity.
 * Expected ages such as "just now" and "today" hold because the commits are made while the test
 * runs. The counts depend on each test using its own space id.
 */
#include "mcp/recall_compose.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/config.h"
#include "core/memory_repository.h"
#include "core/test_data_root.h"
#include "mcp/recall_context.h"
#include "mcp/recall_text.h"
#include "service/engine_service.h"
#include "util/fs.h"
#include "util/text.h"
#include "util/time.h"

namespace zephol::mcp {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace briefing;

// Every commit of these tests is Ann's (the data root itself comes from test_data_root.h).
class AnnCommits : public ::testing::Environment {
  // Runs when the tests start, not during static initialisation, so data_env is dereferenced late.
  // It must come before the first commit, since the briefings name the author and address the
  // owner as "you".
  void SetUp() override {
    zephol::testing::data_env->use_git_identity("Ann Lee", "ann@example.invalid");
  }
};
// Registered from a namespace-scope initialiser, so it is in place before RUN_ALL_TESTS.
// GoogleTest takes ownership of the object; do not delete it.
const auto* const kAnnCommits = ::testing::AddGlobalTestEnvironment(new AnnCommits);

// Name and mail address equal those the commits are made with, so owner and author are the same
// person in the briefings.
const UserIdentity kAnn{"ann", "Ann Lee", "ann@example.invalid", "zephol/0.3"};

// Repeats a whole string, because std::string(n, c) repeats one byte and a Hangul syllable takes
// several. A zero or negative n gives an empty string.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ----- text functions --------------------------------------------------------------------

TEST(BriefingText, AgesAndSpans) {
  // A fixed clock keeps the expected ages stable; noon leaves room to tell hours from calendar
  // days.
  const int64_t now = *parse_time("2025-06-01T12:00:00Z");
  // A negative argument gives a time after now; the spans below use that for an end that precedes
  // its start.
  auto before = [&](int64_t seconds) { return iso_utc_seconds(now - seconds); };
  const int64_t hour = 3600, day = 86400;
  // The unit grows with the distance: 20 days is 2.86 weeks and shows as "~3w ago", while 100 days
  // back is 21 February and shows as month and year. Text that cannot be parsed gives an empty
  // age.
  const std::vector<std::pair<std::string, std::string>> ages = {
      {before(90 * 60), "just now"},
      {before(2 * hour + 30 * 60), "2h ago"},  // 2.5 rounds to the even 2
      {before(23 * hour), "23h ago"},
      {before(30 * hour), "yesterday"},
      {before(3 * day + 12 * hour), "4d ago"},  // 3.5 rounds to 4
      {before(20 * day), "~3w ago"},
      {before(100 * day), "Feb 2025"},
      {iso_utc_seconds(now + 5 * day), "just now"},  // a future time counts as now
      {"2025-06-01T14:00:00+02:00", "just now"},
      {"2025-05-31T12:00:00", "yesterday"},  // no offset is UTC
      {"not a time", ""},
      {"", ""},
  };
  for (const auto& [time, want] : ages) EXPECT_EQ(age(time, now), want) << time;

  // Lengths are rounded too: a day and a half becomes "2 days", and 100 days is a little over
  // three months. A reversed span counts as "today".
  const std::vector<std::tuple<int64_t, std::string>> spans = {
      {0, "today"}, {12 * hour, "today"}, {day + 12 * hour, "2 days"},
      {20 * day, "~3 weeks"}, {100 * day, "~3 months"}, {-day, "today"},
  };
  // The start comes first and the end is always now, so length is the distance between them.
  for (const auto& [length, want] : spans)
    EXPECT_EQ(span(before(length), before(0)), want) << length;
  // One unreadable end is enough to leave the span empty, even when the other parses.
  EXPECT_EQ(span("junk", before(0)), "");
}

TEST(BriefingText, SafeTextLabelsAndKeys) {
  const std::string sixty = "Decide the rollout order, then freeze it before the launch w";
  // Guards the premise: the input must exceed the label limit, or the next check would not
  // exercise the cut.
  ASSERT_EQ(utf8_length(sixty), 60u);
  // The ellipsis counts towards the limit: 55 characters and "…" make 56. Cutting by bytes with
  // substr works here because the text is ASCII.
  EXPECT_EQ(label_text(sixty), sixty.substr(0, 55) + "…");
  // Cut right after "wave, ": the comma and the space go before the ellipsis.
  const std::string ragged = "Decide the rollout order, then freeze the release wave, now ok";
  ASSERT_EQ(utf8_length(ragged), 62u);
  // 54 characters and the ellipsis remain, so trimming can leave a label shorter than the limit.
  EXPECT_EQ(label_text(ragged.substr(0, 60)), "Decide the rollout order, then freeze the release wave…");
  EXPECT_EQ(safe_text("one, two, three", 10), "one, two…");  // "one, two," minus ", "
  // Backticks become apostrophes one for one, so quoted text cannot close the fenced block a
  // briefing may place it in.
  EXPECT_EQ(safe_text("run ```rm -rf``` and `x`"), "run '''rm -rf''' and 'x'");
  // Runs of whitespace, including tabs, newlines and the ideographic space U+3000, shrink to one
  // space, and the ends are trimmed.
  EXPECT_EQ(safe_text("  a \n\t b\u3000 c  "), "a b c");
  EXPECT_EQ(safe_text("short", 56), "short");
  EXPECT_EQ(clean_label("◈ * Tempo  "), "Tempo");
  // Several leading marks are stripped in one go, but the question mark inside the label belongs
  // to the text and stays.
  EXPECT_EQ(clean_label("?· ◆▸ Launch ? plan"), "Launch ? plan");
  // Combines the rules above: the leading mark goes, spaces collapse and backticks are replaced.
  EXPECT_EQ(label_text("*  a `b`   c", 56), "a 'b' c");
  // The matching key ignores case, spaces and punctuation but keeps digits and Hangul, so
  // different spellings of a name meet.
  EXPECT_EQ(nkey("Tempo-Plan 2 / 속도!"), "tempoplan2속도");
  EXPECT_EQ(sigil("milestone"), std::string("◆"));
  // An unknown type falls back to the plain dot instead of failing.
  EXPECT_EQ(sigil("whatever"), std::string("·"));
  EXPECT_EQ(relation_verb("derived_from"), "↑ grew out of");
  EXPECT_EQ(relation_verb("blocked_by"), "→ blocked by");
}

TEST(BriefingText, CellPadding) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Tempo", "Tempo" + std::string(18, ' ')},
      {"속도 결정", "속도 결정" + std::string(14, ' ')},  // 4 syllables of 2 cells and a space
      {repeat("가", 11) + "a", repeat("가", 11) + "a"},  // exactly 23 cells
      {repeat("가", 12), repeat("가", 11) + "…"},        // 24 cells: cut to 22 and "…"
      {"ab" + repeat("가", 11), "ab" + repeat("가", 10) + "…"},
      {std::string(30, 'x'), std::string(22, 'x') + "…"},
  };
  for (const auto& [text, want] : cases) {
    EXPECT_EQ(pad_cells(text, 23), want) << text;
    // Width is measured in terminal cells, not bytes or characters; without this check a padding
    // error on wide syllables could pass as an equal-looking string.
    EXPECT_EQ(display_width(pad_cells(text, 23)), 23) << text;
  }
  EXPECT_EQ(display_width("ＡＢ"), 4);  // fullwidth letters
}

TEST(BriefingText, SubjectFocusAndMoves) {
  // type is the ZCP-Type header to set, empty for none; the last three fields are the expected
  // results.
  struct Case {
    std::string subject, type, focus, move_type, move_text;
  };
  // A header decides the move type; without one, the subject's form does: "decide(...)" gives
  // decision, "think · Insight · ..." gives insight, and other forms give update. A scope names
  // its last segment, so "tempo/Launch Plan" yields "Launch Plan". Near misses stay whole: a
  // capitalised "Fix(x)" is no verb form, and a dot without spaces around it does not separate.
  const std::vector<Case> cases = {
      {"decide(tempo/Launch Plan): lock the order — because", "", "Launch Plan", "decision",
       "lock the order"},
      {"feat(core): add x", "entity", "core", "entity", "add x"},
      {"think · Insight · ◈ Calm teams", "", "Calm teams", "insight", "Calm teams"},
      {"Tempo · status: active", "entity", "Tempo", "entity", "Tempo"},
      {"Tempo — supports: Calm", "", "Tempo", "update", "Tempo"},
      {"Tempo-Plan·draft", "", "Tempo-Plan·draft", "update", "Tempo-Plan·draft"},
      {"Note · only two", "", "Note", "update", "Note"},
      {"Fix(x): y", "", "Fix(x): y", "update", "Fix(x): y"},
      {"init(space): create demo", "context_init", "space", "context_init", "create demo"},
  };
  for (const Case& c : cases) {
    CommitRecord commit;
    commit.subject = c.subject;
    // The header is left out rather than set empty, so the cases without a type exercise the guess
    // from the subject.
    if (!c.type.empty()) commit.headers.emplace_back("ZCP-Type", c.type);
    // A missing focus is compared as an empty string.
    EXPECT_EQ(subject_focus(c.subject).value_or(""), c.focus.empty() ? "" : c.focus)
        << c.subject;
    auto [type, text] = move_of(commit);
    EXPECT_EQ(type, c.move_type) << c.subject;
    EXPECT_EQ(text, c.move_text) << c.subject;
  }
  // An empty scope names nothing.
  EXPECT_FALSE(subject_focus("feat(tempo/): x").has_value());
  EXPECT_FALSE(subject_focus("  ").has_value());
  // This is what keeps a space's creation commit out of the recent moves in the general briefing.
  EXPECT_TRUE(is_move_noise("context_init"));
  EXPECT_FALSE(is_move_noise("decision"));
}

TEST(BriefingText, Throughline) {
  // A word must occur in at least two rationales to count. Matching ignores case and the result is
  // lower case: MOMENTUM and Momentum give "momentum".
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      // 속도를 and 속도가: the particles go, and no longer candidate is shared.
      {{"속도를 지키려고 정했다", "속도가 떨어지면 곤란"}, "속도"},
      {{"Ship fast to keep MOMENTUM", "Momentum matters more than polish"}, "momentum"},
      // The shorter shared word lies inside a longer one: only the longer survives.
      {{"The schema-lock keeps launches calm", "Every schema must lock; schema-lock wins"},
       "schema-lock"},
      {{"Only one rationale", ""}, ""},
      {{"apples and pears", "stone and wood"}, ""},  // only a stop word is shared
  };
  for (const auto& [whys, want] : cases) EXPECT_EQ(throughline(whys), want) << whys[0];
  // A longer shared Hangul candidate wins over 속도.
  EXPECT_NE(throughline({"배포속도를 지킨다", "배포속도가 중요"}), "속도");
}

TEST(BriefingText, DecisionForLabel) {
  const std::vector<std::string> whats = {"Ship weekly releases", "Lock the schema before launch",
                                          "Lock the schema forever"};
  // "lock" and "schema" are shared with both index 1 and index 2, so the earlier text wins.
  EXPECT_EQ(decision_for("Why lock the schema?", whats), std::optional<size_t>(1));  // first tie
  EXPECT_EQ(decision_for("weekly releases", whats), std::optional<size_t>(0));
  EXPECT_EQ(decision_for("schema", whats), std::nullopt);  // one shared token is not enough
  // Stop words carry no weight, so a label made of them matches nothing.
  EXPECT_EQ(decision_for("the of and", whats), std::nullopt);
}

TEST(BriefingContextRecord, TouchIndexKeepsNewestAndCounts) {
  // The log runs newest first, as the dates show. Entries 0 and 2 name Tempo in different forms, a
  // "·" subject and a scope, and must fall under one key.
  std::vector<CommitRecord> log(3);
  log[0] = {"aaaaaaaa", "Tempo · status: active", "", {}, "2025-06-03T00:00:00+00:00", {}, "Ann", "", "", 0};
  log[1] = {"bbbbbbbb", "Calm — note", "", {}, "2025-06-02T00:00:00+00:00", {}, "Bo", "", "", 0};
  log[2] = {"cccccccc", "feat(x/Tempo): start", "", {}, "2025-06-01T00:00:00+00:00", {}, "Cy", "", "", 0};
  auto touch = touch_index(log);
  ASSERT_TRUE(touch.count("tempo"));
  const TouchEntry& t = touch.at("tempo");
  // Newest and oldest bracket the two Tempo commits, while the sha and author below belong to the
  // newest one.
  EXPECT_EQ(t.newest, "2025-06-03T00:00:00+00:00");
  EXPECT_EQ(t.oldest, "2025-06-01T00:00:00+00:00");
  EXPECT_EQ(t.n, 2);
  EXPECT_EQ(t.sha, "aaaaaaaa");
  EXPECT_EQ(t.author, "Ann");
  EXPECT_EQ(touch.at("calm").n, 1);

  // Filling in the touch index alone is enough for enrich_provenance here.
  BriefingContext ctx;
  ctx.touch = touch;
  std::vector<Card> cards(2);
  cards[0].label = "◈ Tempo";
  cards[1].label = "Nobody";
  // Works in place. "◈ Tempo" is found under "tempo", so the mark on the label must not hinder the
  // lookup.
  enrich_provenance(cards, ctx);
  ASSERT_TRUE(cards[0].provenance.has_value());
  EXPECT_EQ(*cards[0].provenance, (Provenance{"aaaaaaaa", "Ann", "2025-06-03T00:00:00+00:00"}));
  // A name no commit touched keeps its provenance unset rather than getting an empty one.
  EXPECT_FALSE(cards[1].provenance.has_value());
}

// ----- briefings on real spaces --------------------------------------------------------

const char* kSpaceDoc =
    "# Tempo\n\n"
    "[[Tempo]]\n"
    ">>type: project\n"
    ">>one_liner: A calm planner for small teams\n"
    ">>status: active\n\n"
    "[[*Lock the schema]]\n"
    ">>what: Lock the schema before launch\n"
    ">>why: A frozen schema makes the launch calm\n"
    ">>part-of: [[Tempo]]\n\n"
    "[[*Ship weekly]]\n"
    ">>what: Ship weekly releases\n"
    ">>derived-from: [[Lock the schema]]\n\n"
    "[[?Which database]]\n"
    ">>note: Postgres or SQLite\n";

// Keeps the history and the retriever built from its head together, since render() needs both to
// describe the same space.
struct Space {
  MemoryRepository repo;
  std::shared_ptr<Retriever> retriever;
};

// Builds the shared fixture. Give each test a new id: the briefings count commits, so a reused
// space would no longer show 5.
Space make_space(const std::string& id) {
  MemoryRepository repo = MemoryRepository::create(id, "", "ann");
  // Written once, before the first commit; the commits after it add messages and headers, not
  // text.
  repo.write("tempo.md", kSpaceDoc);
  repo.commit("Tempo · one_liner: A calm planner", {{"ZCP-Type", "entity"}});
  // One commit serves two decisions: its scope touches "Lock the schema", while the headers supply
  // the why that "Ship weekly" lacks in the document. Both rationales contain "schema", which the
  // recurring-word checks rely on.
  repo.commit("decide(tempo/Lock the schema): freeze before launch — stability",
              {{"ZCP-Type", "decision"},
               {"ZCP-Decision", "Ship weekly releases"},
               {"ZCP-Decision-Why", "Weekly releases test the schema honestly"}});
  repo.commit("Which database — supports: Tempo", {{"ZCP-Type", "question"}});
  // No separator or scope here, so the whole subject is the move's text.
  repo.commit("Onboarding copy drafted", {{"ZCP-Type", "note"}});
  std::vector<std::string> texts;
  // Read back from the head after committing, so the retriever sees what the repository holds.
  for (auto& [path, text] : repo.head_documents()) texts.push_back(text);
  return {repo, retriever_from_contents(texts)};
}

// Empty lines are kept, which lets a test check the blank line after the header by index.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out = split(text, '\n');
  return out;
}

TEST(Briefing, GeneralOnARealSpace) {
  Space s = make_space("b/general");
  RetrievalResult result = s.retriever->find("Tempo", 6);
  ASSERT_FALSE(result.cards.empty());
  std::string text = render("general", result, *s.retriever, s.repo, kAnn, "b/general", "Tempo");
  SCOPED_TRACE(text);
  auto lines = lines_of(text);
  // Must be fatal, because the fixed indexes below would otherwise read past the end.
  ASSERT_GE(lines.size(), 8u);
  // 5 commits (creation + 4); of the 3 knowing entities (two decisions, one question) only
  // Ship weekly has a reasoning parent (part-of is containment): 33%.
  EXPECT_EQ(lines[0], "◈ Ann Lee · b/general — 5 commits over today · 33% woven · solo (no remote)");
  EXPECT_EQ(lines[1], "");
  EXPECT_THAT(lines[2], HasSubstr("You're **Ann Lee**, building **Tempo** — *\"A calm planner for small teams\".*"));
  // The newest decision (touched by the decide commit) with its own why...
  EXPECT_THAT(lines[2], HasSubstr("Just now, you decided **Lock the schema before launch** — *\"A frozen schema makes the launch calm\"*."));
  // ...and the word both rationales share, the second one supplied by the history.
  EXPECT_THAT(lines[2], HasSubstr("Both your recent calls keep circling one word — **schema** —"));
  EXPECT_THAT(text, HasSubstr("\n───\n\n**Working on**\n  ◈ Tempo — A calm planner for small teams (active · just now)\n\n"));
  EXPECT_THAT(text, HasSubstr("**Open / contested**\n  1 open — oldest: Which database (just now).\n"));
  // Moves already named above (the Tempo edit) are left out; the creation commit too.
  EXPECT_THAT(text, HasSubstr("**Recent moves**\n  · note · Onboarding copy drafted · just now\n"
                              "  ? question · Which database · just now\n"
                              "  * decision · freeze before launch · just now\n\n"));
  EXPECT_THAT(text, Not(HasSubstr("context_init")));
  // The edge is declared on "Lock the schema" but drawn under Tempo, so the map follows relations
  // from their target as well.
  EXPECT_THAT(text, HasSubstr("```\n◈ Tempo                  A calm planner for small teams\n"
                              "   → part of       Lock the schema\n"));
  // The three reasoning nodes are the two decisions and the question; one of them has a reasoning
  // parent, hence 33%.
  EXPECT_EQ(lines.back(), "_5 commits · today · 33% woven (3 reasoning nodes) · ◈ b/general (local, not synced)_");
  EXPECT_NE(text.back(), '\n');
}

TEST(Briefing, WhyOnARealSpace) {
  Space s = make_space("b/why");
  RetrievalResult result = s.retriever->recall_why("ship_weekly");
  ASSERT_FALSE(result.cards.empty());
  std::string text = render("why", result, *s.retriever, s.repo, kAnn, "b/why", "why ship weekly");
  SCOPED_TRACE(text);
  // Compared whole, so order and blank lines count. The quote comes from the decide commit's
  // header, matched to this card through its decision text, and the chain comes from derived-from
  // in the document.
  EXPECT_EQ(text, "◈ Ann Lee · b/why — tracing the *why* behind **Ship weekly**\n"
                  "\n"
                  "**Why \"Ship weekly\".** You made this call just now.\n"
                  "\n"
                  "> *\"Weekly releases test the schema honestly\"*\n"
                  "\n"
                  "```\n"
                  "* Ship weekly   (decision)\n"
                  "   ↑ grew out of   * Lock the schema\n"
                  "                  what: Lock the schema before launch\n"
                  "                  why: A frozen schema makes the launch calm\n"
                  "```\n"
                  "\n"
                  "The recurring word across your recent decisions is **schema** — every call exists to stop it.\n"
                  "\n"
                  "_2 decisions stand in b/why · neither superseded nor contested_");

  // A thought with nothing upstream: the root-thought line replaces the chain.
  RetrievalResult root = s.retriever->recall_why("which_database");
  std::string root_text = render("why", root, *s.retriever, s.repo, kAnn, "b/why", "");
  EXPECT_THAT(root_text, HasSubstr("\n_This is a root thought — nothing upstream yet._\n"));
  // The fence belongs to the chain, so it must vanish with it rather than stand empty.
  EXPECT_THAT(root_text, Not(HasSubstr("```")));
  // No why anywhere: the gist fields it rests on (note is not one of them).
  EXPECT_THAT(root_text, Not(HasSubstr("It rests on")));
}

TEST(Briefing, SoulSpacesSpeakInTheThirdPersonAndSyncedSpacesSaySo) {
  Space s = make_space("soul-ada");
  // Having a remote set is what turns "solo (no remote)" into "synced"; the test does not need one
  // that can be reached.
  set_remote("soul-ada", "file:///nowhere/ada.git");
  RetrievalResult result = s.retriever->find("Tempo", 6);
  std::string text = render("general", result, *s.retriever, s.repo, kAnn, "soul-ada", "");
  SCOPED_TRACE(text);
  // The speaker's name is the space id without its "soul-" prefix, not the identity passed in.
  EXPECT_THAT(text, HasSubstr("◈ ada · soul-ada — "));
  EXPECT_THAT(text, HasSubstr(" · synced\n"));
  EXPECT_THAT(text, HasSubstr("This is **ada**'s mind — built around **Tempo**"));
  EXPECT_THAT(text, HasSubstr("Just now, they decided **"));
  EXPECT_THAT(text, HasSubstr("These recent calls keep circling one word"));
  EXPECT_THAT(text, HasSubstr("◈ soul-ada (synced)_"));
  EXPECT_THAT(text, Not(HasSubstr("Ann Lee")));
  // Case-sensitive, so it also catches "You're" and "Your" anywhere in the text.
  EXPECT_THAT(text, Not(HasSubstr("You")));
}

TEST(Briefing, OpenConflictsAndListShapes) {
  Space s = make_space("b/shapes");
  RetrievalResult open = s.retriever->recall_open();
  std::string open_text = render("open", open, *s.retriever, s.repo, kAnn, "b/shapes", "");
  EXPECT_THAT(open_text, HasSubstr("\n\n**막힌 것 / Open**\n  ? Which database — Postgres or SQLite (just now)"));

  // Has no cards to gain provenance, so it can be rendered for several kinds in a row.
  RetrievalResult none;
  // The decision count comes from the space, not from the result, which is empty here.
  EXPECT_THAT(render("open", none, *s.retriever, s.repo, kAnn, "b/shapes", ""),
              HasSubstr("\n\n**Open** — Nothing open, clear head. (2 decisions stand, none contested.)"));
  EXPECT_THAT(render("conflicts", none, *s.retriever, s.repo, kAnn, "b/shapes", ""),
              HasSubstr("\n\n**충돌 / Conflicts** — No active contradictions. The active set is coherent."));
  EXPECT_THAT(render("why", none, *s.retriever, s.repo, kAnn, "b/shapes", ""),
              HasSubstr("\n\n_No matching thread to trace._"));
  EXPECT_THAT(render("find", none, *s.retriever, s.repo, kAnn, "b/shapes", ""),
              HasSubstr("\n\n_No matches._"));

  RetrievalResult facts = s.retriever->recall_facts("lock_the_schema");
  std::string list = render("facts", facts, *s.retriever, s.repo, kAnn, "b/shapes", "");
  SCOPED_TRACE(list);
  // Provenance comes from the commit that last touched the name.
  EXPECT_THAT(list, ContainsRegex("\\* Lock the schema \\(decision\\) — Lock the schema before launch  ·"
                                  "[^\n]+ · just now · [0-9a-f]{7}\n"));
  // The document declares this relation on "Ship weekly"; the facts of its target list it as well.
  EXPECT_THAT(list, HasSubstr("→ derived-from Ship weekly"));
}

TEST(Briefing, EmptySpaceInvitesAFirstThought) {
  auto retriever = retriever_from_contents({});
  // The owner's name picks the language: a Hangul name gets the Korean sentence, a Latin one the
  // English.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"김민수", "아직 비어 있어요 — 첫 생각을 남겨보세요."},
      {"Ann Lee", "Your space is empty — capture a first thought and I'll have something to say back."},
  };
  for (const auto& [name, sentence] : cases) {
    // A copy, so the shared identity keeps its name for other tests.
    UserIdentity who = kAnn;
    who.user_name = name;
    RetrievalResult none;
    // A space with no history at all (never created).
    std::string text = render("general", none, *retriever, MemoryRepository("b/void"), who, "b/void", "");
    // Equality also proves that no commit count, divider or footer appears when there is no
    // history.
    EXPECT_EQ(text, "◈ " + name + " · b/void — solo (no remote)\n\n" + sentence);
  }
}

}  // namespace
}  // namespace zephol::mcp
