/*
 * Checks the rule-based context reader from its text helpers up to whole reports. The first tests
 * feed literal strings and headers to the pure functions and work out expected scores by hand. The
 * later ones write a commit history into a repository made by fresh_space and then ask a
 * DAGContextRules object about it. Since such an object keeps the log it has read, a test that
 * commits more builds a new one before asking again. The report tests share one small space and
 * pin section order, wording and white space, so a change in report text has to be matched here.
 */
#include "legacy/context_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/test_data_root.h"
#include "legacy/test_space.h"
#include "support/testutil.h"
#include "util/time.h"

namespace zephol::legacy {
namespace {

using testing::fresh_space;

// Plain substring test: case, spaces and line breaks all count, so an expected part that spans
// lines also pins the blank lines between sections.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// "DB-2" splits at the hyphen and its "2" goes as a one-character token, while "42" stays. "에서는"
// comes off as one particle, but "나는" must come through whole.
TEST(ContextText, TokensStripOneKoreanParticleAndDropStopWords) {
  EXPECT_EQ(tokenize("프로젝트에서는 나는 Why did the DB-2 fail? a x 42"),
            (std::vector<std::string>{"프로젝트", "나는", "db", "fail", "42"}));
  // Both forms must reduce to the same token, so that a query matches a text that uses the noun
  // with another particle.
  EXPECT_EQ(tokenize("서버가 서버를"), (std::vector<std::string>{"서버", "서버"}));
  // 1.5 per syllable, 1.3 per ASCII word, 1 per number, 0.1 per character.
  EXPECT_EQ(estimate_tokens("안녕 hello 42"), 6);
  EXPECT_EQ(estimate_tokens(""), 0);
}

// A query without hits, blank ones included, falls back to "general".
TEST(ContextText, IntentsPickTheMostHitsAndTiesGoToTheEarlierIntent) {
  const std::pair<const char*, const char*> cases[] = {
      {"why did we pick SQLite?", "why_decision"},
      {"어디까지 진행됐어", "current_progress"},
      {"hello", "general"},
      {"   ", "general"},
      {"what is the status of the error", "blocker_status"},  // tie: blocker first
      {"how did the timeline history go", "causal_chain"},
      {"anything recent lately?", "recent_activity"},
  };
  for (const auto& [query, intent] : cases) EXPECT_EQ(detect_intent(query), intent) << query;
}

// The first text holds two of the query terms and the second one, hence the strict order. A term
// found in no text adds nothing, and a text without matches scores exactly zero.
TEST(ContextText, BM25ScoresOnlyTextsHoldingTheTerms) {
  // With no texts there is no average length to divide by; the result must simply be an empty
  // list.
  BM25 empty;
  empty.index({});
  EXPECT_TRUE(empty.score("anything").empty());

  BM25 bm;
  bm.index({"sqlite storage engine", "postgres storage", "lunch menu"});
  std::vector<double> s = bm.score("sqlite storage unknownword");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_GT(s[0], s[1]);
  EXPECT_GT(s[1], 0.0);
  EXPECT_EQ(s[2], 0.0);
  // idf of "sqlite" (df 1 of 3): ln((3-1+0.5)/(1+0.5)+1); tf 1, dl 3, average 7/3.
  double idf = std::log(2.5 / 1.5 + 1);
  // Here 2.5 is kK1 + 1, and the three texts hold 3 + 2 + 2 = 7 tokens. The idf is ln(2.667) =
  // 0.981 and the divisor 1 + 1.5 * 1.214 = 2.821, so the score is about 0.869.
  double term = idf * 2.5 / (1 + 1.5 * (0.25 + 0.75 * 3 / (7.0 / 3)));
  EXPECT_NEAR(bm.score("sqlite")[0], term, 1e-9);
}

// The ZCP header wins wherever it stands in the list, but an empty one counts as absent, so the
// type comes from ACP-Type. A value that does not parse leaves the default: "high" gives
// confidence 0.5, and "4.5" gives progress 0 rather than 4, as progress takes whole numbers only.
// Space around a number is accepted.
TEST(ContextText, HeadersPreferZcpAndFallBackToTheLegacyPrefix) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  ZcpRecord z = parse_zcp(Headers{{"ACP-Type", "decision"},
                           {"ZCP-Type", ""},
                           {"ZCP-Decision", "Use SQLite"},
                           {"ACP-Decision", "ignored"},
                           {"ZCP-Confidence", "high"},
                           {"ZCP-Progress", " 40 "}});
  EXPECT_EQ(z.type, "decision");
  EXPECT_EQ(z.decision, "Use SQLite");
  EXPECT_EQ(z.confidence, 0.5);
  EXPECT_EQ(z.progress, 40);
  ZcpRecord d = parse_zcp(Headers{{"ZCP-Confidence", "0.8"}, {"ZCP-Progress", "4.5"}});
  EXPECT_EQ(d.type, "unknown");
  EXPECT_EQ(d.confidence, 0.8);
  EXPECT_EQ(d.progress, 0);
}

TEST(ContextText, BlockerTextsMatchByPrefixOrKeyOverlap) {
  // The prefixes differ at "on" and "at", so the keys decide: db, migration, fails and boot are
  // shared. Even if every word counted as a key, that is 4 of 7, or 0.57, above the 0.4 limit.
  EXPECT_TRUE(blockers_match("DB migration fails on boot", "db migration fails at boot time"));
  EXPECT_TRUE(blockers_match("!!!", "!!!"));  // equal prefix, no keys
  // Two texts without keys must not pass as similar just because both key sets are empty.
  EXPECT_FALSE(blockers_match("!!!", "???"));
  EXPECT_FALSE(blockers_match("Login page crashes", "DB migration fails"));
  // The texts differ only after character 40. With "one" and "two" as keys the overlap would be 1
  // of 3, below the limit, so the equal prefix has to carry the match.
  EXPECT_TRUE(blockers_match(std::string(40, 'x') + " one", std::string(40, 'x') + " two"));
}

class ContextRulesTest : public ::testing::Test {
 protected:
  static ZcpHeaders type(const std::string& t) { return {{"ZCP-Type", t}}; }
};

// A blocker is closed by a later blocker_resolved commit whose text matches it, not by an equal
// string. Its caused_by is the subject of the commit just before the one that raised it.
TEST_F(ContextRulesTest, BlockersAreRaisedResolvedAndReopenedAcrossCommits) {
  MemoryRepository repo = fresh_space("legacy/blockers");
  repo.commit("set up CI", type("note"));
  repo.commit("boot check", {{"ZCP-Type", "blocker_added"},
                             {"ZCP-Blocker", "DB migration fails on boot"},
                             {"ZCP-Agent", "ai"}});
  repo.commit("login work", type("progress_update"));
  repo.commit("crash seen", {{"ZCP-Type", "blocker_added"}, {"ZCP-Blocker", "Login page crashes"}});
  repo.commit("fixed boot", {{"ZCP-Type", "blocker_resolved"},
                             {"ZCP-Blocker", "db migration fails at boot time"}});
  // Raises nothing, as it has no blocker text, yet its subject still serves as the cause of the
  // blocker raised next.
  repo.commit("no blocker header", type("blocker_added"));

  std::vector<BlockerRecord> active = DAGContextRules(repo).active_blockers();
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].description, "Login page crashes");
  EXPECT_EQ(active[0].caused_by, "login work");
  EXPECT_EQ(active[0].agent, "zephol/0.3");
  EXPECT_EQ(active[0].to_json().dump(),
            ojson({{"state", "added"}, {"sha", active[0].sha}, {"when", active[0].when},
                   {"description", "Login page crashes"}, {"caused_by", "login work"},
                   {"agent", "zephol/0.3"}})
                .dump());

  // The boot blocker comes back under its first key and keeps its place in the order.
  repo.commit("boot again", {{"ZCP-Type", "blocker_added"},
                             {"ZCP-Blocker", "DB migration fails on boot again"}});
  // A new object is needed: one that has already read the log would not see the commit just made.
  active = DAGContextRules(repo).active_blockers();
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0].description, "DB migration fails on boot again");
  EXPECT_EQ(active[0].caused_by, "no blocker header");
  EXPECT_EQ(active[1].description, "Login page crashes");
}

// Decisions come newest first. A decision commit without ZCP-Decision gives no record, but it
// still counts as the commit before the next one, which is why "Use React" has "empty decision" as
// its context.
TEST_F(ContextRulesTest, DecisionChainCarriesTheContextBeforeEachDecision) {
  MemoryRepository repo = fresh_space("legacy/decisions");
  repo.commit("research storage", type("note"));
  repo.commit("pick db", {{"ZCP-Type", "decision"},
                          {"ZCP-Decision", "Use SQLite"},
                          {"ZCP-Decision-Why", "zero ops"},
                          {"ZCP-Decision-Alt", "Postgres"},
                          {"ZCP-Confidence", "0.9"}});
  repo.commit("empty decision", type("decision"));
  repo.commit("pick ui", {{"ZCP-Type", "decision"}, {"ZCP-Decision", "Use React"}});

  DAGContextRules rules(repo);
  std::vector<DecisionRecord> chain = rules.decision_chain(5);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0].what, "Use React");
  EXPECT_EQ(chain[0].context_before, "empty decision");
  EXPECT_EQ(chain[1].what, "Use SQLite");
  EXPECT_EQ(chain[1].why, "zero ops");
  EXPECT_EQ(chain[1].alternatives, "Postgres");
  EXPECT_EQ(chain[1].context_before, "research storage");
  EXPECT_EQ(chain[1].confidence, 0.9);
  // The limit counts decisions returned, and zero gives an empty chain.
  EXPECT_EQ(rules.decision_chain(1).size(), 1u);
  EXPECT_TRUE(rules.decision_chain(0).empty());

  // The oldest commit of the window has "project start" before it.
  MemoryRepository first = fresh_space("legacy/first");
  // A history of one commit: a new repository over the same files (deleting the branch
  // instead would be a HEAD naming a missing branch, which commits refuse).
  std::filesystem::remove_all(first.dir() / ".git");
  zephol::testing::git(first.dir(), {"init", "-q"});
  // This has to be the root commit: the history that fresh_space made would otherwise supply a
  // commit before it.
  first.commit("initial", {{"ZCP-Type", "decision"}, {"ZCP-Decision", "Start"}});
  chain = DAGContextRules(first).decision_chain();
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(chain[0].context_before, "project start");
}

// The zero confidence of the last commit is left out of the mean; counting it would lower 2.3 / 3
// to 2.3 / 4.
TEST_F(ContextRulesTest, MemoryQualityWeighsRichnessRecencyDiversityAndConfidence) {
  MemoryRepository repo = fresh_space("legacy/quality");  // context_init, confidence 1.0
  repo.commit("a", {{"ZCP-Type", "decision"}, {"ZCP-Confidence", "0.8"}});
  repo.commit("b", type("note"));                             // confidence 0.5 by default
  repo.commit("c", {{"ZCP-Type", "blocker_added"}, {"ZCP-Confidence", "0"}});  // not counted
  // 4 commits: richness 0.2; 4 types: diversity 4/7; confidence mean(1.0, 0.8, 0.5) = 0.7666.
  auto expected = [](double recency) {
    // With recency 1 the terms are 0.06 + 0.2 + 0.1714 + 0.1533 = 0.5848, which rounds to 58.5.
    // Rounding to one decimal also hides the seconds that pass between the commits and the check.
    double v = (0.3 * 0.2 + 0.2 * recency + 0.3 * 4 / 7.0 + 0.2 * (2.3 / 3)) * 100;
    return std::round(v * 10) / 10;
  };
  // Recency is held within 0 and 1: it is half gone after 15 days, does not turn negative at 45,
  // and a clock three days behind the commits gives no more than 1.
  const std::pair<int, double> cases[] = {{0, 1.0}, {15, 0.5}, {45, 0.0}, {-3, 1.0}};
  for (const auto& [days, recency] : cases) {
    DAGContextRules rules(repo);
    rules.set_now(now_unix() + days * 86400);
    EXPECT_DOUBLE_EQ(rules.memory_quality(), expected(recency)) << days << " days";
  }

  MemoryRepository empty = fresh_space("legacy/empty");
  // Removes the branch HEAD points to, so the log is empty while the files stay. Quality must then
  // be 0 and the report must still end in its footer.
  zephol::testing::git(empty.dir(), {"update-ref", "-d", "HEAD"});
  DAGContextRules none(empty);
  EXPECT_EQ(none.memory_quality(), 0.0);
  std::string report = none.build_context_for_ai();
  EXPECT_FALSE(has(report, "## Recent Key Events"));
  EXPECT_TRUE(has(report, "_Memory completeness: 0.0% · ZMD graph: "));
}

// A small space: documents, a history with decisions and a blocker, and a conversation log.
class ContextReportTest : public ContextRulesTest {
 protected:
  void SetUp() override {
    repo_.emplace(fresh_space("legacy/report"));
    repo_->write("decision/storage.md",
                 "# Storage\n\n"
                 "## Why SQLite\n[[Offline Mode]] →(needs) [[*SQLite]]\n"
                 "[[*SQLite]] is embedded and needs no server.\n"
                 ">>reason: zero operations cost\n\n"
                 "## Lunch\nWe like noodles.\nAnd dumplings.\n");
    // The summary line holds a reference, so by the legacy owner rule the field goes to SQLite and
    // not to App. The why report therefore shows this summary under SQLite.
    repo_->write("project/app.md",
                 "[[App]]\n>>aka: The App\n>>summary: ships with [[*SQLite]] inside\n\n"
                 "## Risks\n[[!Sync Conflicts]] may appear.\nNeeds a merge strategy.\n");
    repo_->commit("start", type("context_init"));
    sqlite_sha_ = repo_->commit("chose SQLite", {{"ZCP-Type", "decision"},
                                                 {"ZCP-Decision", "Use SQLite"},
                                                 {"ZCP-Decision-Why", "embedded"},
                                                 {"ZCP-Agent", "ai"}},
                                "[[*SQLite]]\n>>why: embedded");
    // The log file is named after the commit id, so it can be written only once the commit has
    // returned it; the report finds the conversation by that name.
    repo_->write("_log/" + sqlite_sha_ + ".md", "User: why not Postgres?\nAI: SQLite is simpler.");
    repo_->commit("sync trouble", {{"ZCP-Type", "blocker_added"},
                                   {"ZCP-Blocker", "Sync conflicts on two laptops"}});
  }
  std::optional<MemoryRepository> repo_;
  std::string sqlite_sha_;
};

TEST_F(ContextReportTest, BlankQueryGivesTheHeadDumpBlockersEventsAndFooter) {
  std::string report = DAGContextRules(*repo_).build_context_for_ai();
  // rfind with position 0 can match only at the very start, so this pins the head documents as the
  // first section.
  EXPECT_EQ(report.rfind("## Current HEAD Documents\n_This is what is true right now._\n"
                         "### `decision/storage.md`\n# Storage",
                         0),
            0u)
      << report;
  EXPECT_TRUE(has(report, "\n\n### `project/app.md`\n[[App]]"));
  EXPECT_TRUE(has(report, "\n\n## Unresolved Issues (1)\n- **[BLOCK]** Sync conflicts on two "
                          "laptops\n  _Context: chose SQLite_\n\n## Recent Key Events\n"));
  EXPECT_TRUE(has(report, "- 🔷 `" + sqlite_sha_ + "` **chose SQLite**\n  _decision · ai · "));
  EXPECT_TRUE(has(report, "_\n  > [[*SQLite]]\n  > >>why: embedded\n"));
  // These three sections belong to a query and must stay out of the blank report, even though the
  // space has data for each.
  EXPECT_FALSE(has(report, "ZMD Graph Search Results"));
  EXPECT_FALSE(has(report, "Conversation Logs"));
  EXPECT_FALSE(has(report, "Decision History"));
  // Entities: SQLite, Offline Mode, App, Sync Conflicts; one arrow edge.
  EXPECT_TRUE(has(report, "% · ZMD graph: 4 entities, 1 relations · Engine: ZMD+BM25 v3_"));
}

TEST_F(ContextReportTest, WhyQueryAnswersFromGraphSectionsDecisionsAndLogs) {
  std::string report = DAGContextRules(*repo_).build_context_for_ai("why did we pick sqlite?");
  // The arrow from Offline Mode to SQLite makes Offline Mode an input of SQLite, and the "*" sigil
  // gives the type "decision". Field text is shown without its reference brackets.
  EXPECT_EQ(report.rfind("## ZMD Graph Search Results _(query: \"why did we pick sqlite?\")_\n"
                         "### [*] SQLite (decision)\n**Causes/Inputs:**\n  ← Offline Mode (needs)\n"
                         ">>summary: ships with SQLite inside\n\n**Causal Chain:**\n"
                         "  Offline Mode (needs) → SQLite\n",
                         0),
            0u)
      << report;
  // The section about SQLite comes first; the lunch section scores too low to appear.
  EXPECT_TRUE(has(report, "## Related Information\n### `decision/storage.md` — Why SQLite\n"
                          "## Why SQLite\n[[Offline Mode]] →(needs) [[*SQLite]]\n[[*SQLite]] is embedded"));
  EXPECT_FALSE(has(report, "noodles"));
  EXPECT_TRUE(has(report, "## Related Events _(search: \"why did we pick sqlite?\", intent: "
                          "why_decision)_\n- 🔷 `" + sqlite_sha_ + "` **chose SQLite** `"));
  EXPECT_TRUE(has(report, "## Decision History (with causal context)\n- **Use SQLite** `ai`\n"
                          "  _Reason: embedded_\n  _Prior context: start_"));
  EXPECT_TRUE(has(report, "## Related Conversation Logs\n_Conversation context at time of "
                          "commit._\n### `" + sqlite_sha_ + "` — chose SQLite\nUser: why not "
                          "Postgres?"));
}

TEST_F(ContextReportTest, BlockerQueryListsMatchedEntitiesAndBlockerEntities) {
  std::string report = DAGContextRules(*repo_).build_context_for_ai("the app sync is stuck");
  EXPECT_TRUE(has(report, "### [!] Sync Conflicts (blocker)\n"));
  // The two spaces are intended: App has no sigil, so the place where "[!]" stands for a blocker
  // is empty.
  EXPECT_TRUE(has(report, "###  App (entity)\n"));
  EXPECT_TRUE(has(report, "**Active Blockers:**\n  - [[!Sync Conflicts]] (referenced 1 times)\n"));
  EXPECT_TRUE(has(report, "intent: blocker_status)_"));
}

TEST_F(ContextReportTest, ReportsPastTheBudgetAreCut) {
  // Each document is cut to 4000 characters; eight of them pass the 8000-token budget.
  std::string big;
  // A cut document holds about 152 of these lines at roughly 8.8 tokens each, some 1340 tokens, so
  // eight come to about 10,700.
  for (int i = 0; i < 300; ++i) big += "alpha beta gamma delta " + std::to_string(i) + "\n";
  for (int k = 0; k < 8; ++k) repo_->write("notes/big" + std::to_string(k) + ".md", big);
  std::string report = DAGContextRules(*repo_).build_context_for_ai();
  const std::string mark = "\n\n… _(truncated due to token budget)_";
  // Stops the test before the subtraction below could wrap around on a report shorter than the
  // mark.
  ASSERT_GE(report.size(), mark.size());
  EXPECT_EQ(report.substr(report.size() - mark.size()), mark);
  // The footer comes last, so it is lost to the cut and the mark ends the report instead.
  EXPECT_FALSE(has(report, "_Memory completeness:"));
  // The 100 tokens above the budget leave room for the mark.
  EXPECT_LE(estimate_tokens(report), 8100);
}

}  // namespace
}  // namespace zephol::legacy
