/*
 * Runs the history methods and space.status over one small space whose story is known in advance.
 * The space has two sources that differ on purpose: its document gives the current graph, while
 * the dated commit messages give the history, so a test can tell which of the two an answer came
 * from. Expected counts and orders follow from the four messages in build_space plus the commit
 * that creating a space makes; a change to those messages affects most tests here.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/config.h"
#include "core/paths.h"
#include "handlers/methods_test_fixture.h"
#include "service/live_retrievers.h"
#include "legacy/test_space.h"
#include "util/error.h"
#include "util/process.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using legacy::testing::commit_at;
using testing::data_env;
using testing::git;

class HistoryMethodsTest : public testing::MethodsTest {
 protected:
  // Every call names the test's space unless it names another.
  ojson call(const std::string& method, ojson params = ojson::object()) {
    if (!params.contains("space_id")) params["space_id"] = "team/memory";
    // The qualified name is needed: this method hides the base class's call, and an unqualified
    // call would recurse without end.
    return MethodsTest::call(method, params);
  }
  // A space whose seed document holds the current graph and whose commits wrote it.
  MemoryRepository build_space() {
    MemoryRepository repo = MemoryRepository::create("team/memory", "Team", "tester");
    // Seed Idea and Storage appear in this document but in no commit message, so no commit can
    // date them.
    repo.write("decision/db.md",
               "[[*Use SQLite]]\n>>derived-from: [[@Ann]]\n>>closes: [[?Which DB]]\n"
               ">>status: final\n\n[[Seed Idea]]\n>>type: idea\n\n[[~Storage]]\n");
    // The commits have fixed times one day apart, so newest-first order and the reported times are
    // predictable. Each message holds a subject, a body in the document notation and trailing ZCP
    // headers.
    commit_at(repo, "2025-01-05T09:00:00Z",
              "asked\n\n[[?Which DB]]\n>>status: open\n\nZCP-Type: note", "Ann");
    commit_at(repo, "2025-01-06T09:00:00Z",
              "decided\n\n[[*Use SQLite]]\n>>status: draft\n>>derived-from: [[@Ann]]\n\n"
              "ZCP-Type: decision\nZCP-Decision: Use SQLite\nZCP-Decision-Why: embedded",
              "Bo");
    // The name is in lower case here, yet it must count for the same entity as Use SQLite in the
    // commit before.
    commit_at(repo, "2025-01-07T09:00:00Z",
              "confirmed\n\n[[*use sqlite]]\n>>status: final\n>>closes: [[?Which DB]]\n\n"
              "ZCP-Type: decision\nZCP-Decision: Keep SQLite");
    // This message names no entity, so it adds to no entity's history; it serves the blocker
    // checks.
    commit_at(repo, "2025-01-08T09:00:00Z",
              "blocked\n\nZCP-Type: blocker_added\nZCP-Blocker: Backups are missing");
    return repo;
  }
};

TEST_F(HistoryMethodsTest, HistoryListsTheCommitsThatWroteAnEntityByNameOrId) {
  build_space();
  // A display name and a finished id must lead to the same entity: "Use SQLite" becomes
  // use_sqlite, and use_sqlite stays as it is.
  for (const char* name : {"Use SQLite", "use_sqlite"}) {
    ojson r = call("graph.history", {{"entity", name}});
    EXPECT_EQ(r["entity"], "use_sqlite");
    // Two of the four messages write the entity, and the newer one, confirmed, comes first.
    ASSERT_EQ(r["commits"].size(), 2u) << name;
    EXPECT_EQ(r["commits"][0]["subject"], "confirmed");
    EXPECT_EQ(r["commits"][1]["subject"], "decided");
    EXPECT_EQ(r["commits"][1]["author"], "Bo");
    EXPECT_EQ(r["commits"][1]["time"], "2025-01-06T09:00:00+00:00");
  }
  // An explicit null counts as an empty id and gives an empty list, while a missing key is refused
  // further down.
  EXPECT_EQ(call("graph.history", {{"entity", nullptr}}).dump(), R"({"entity":"","commits":[]})");
  EXPECT_EQ(call("graph.history", {{"entity", "Nobody Here"}}).dump(),
            R"({"entity":"nobody_here","commits":[]})");
  EXPECT_EQ(failure("graph.history", {{"space_id", "team/memory"}}), "'entity'");
  EXPECT_EQ(failure("graph.history", {{"space_id", "missing"}, {"entity", "x"}})
                .rfind("Space 'missing' not found.", 0),
            0u);
}

TEST_F(HistoryMethodsTest, FieldHistoryGivesEachFieldsTrailAndLatest) {
  build_space();
  ojson r = call("graph.field_history", {{"entity", "Use SQLite"}});
  EXPECT_EQ(r["entity"], "use_sqlite");
  const ojson& status = r["fields"]["status"];
  // The trail runs from new to old: final of January 7, then draft of January 6. Index 1 is
  // therefore the older value, and latest agrees with index 0.
  ASSERT_EQ(status["history"].size(), 2u);
  EXPECT_EQ(status["latest"]["value"], "final");
  EXPECT_EQ(status["history"][1]["value"], "draft");
  EXPECT_EQ(status["history"][1]["author"], "Bo");
  // A reference keeps its raw notation as a field value; it is not reduced to the id which_db.
  EXPECT_EQ(r["fields"]["closes"]["latest"]["value"], "[[?Which DB]]");
  // Unlike graph.history, this method accepts a missing entity and treats it as empty.
  EXPECT_EQ(call("graph.field_history").dump(), R"({"entity":"","fields":{}})");
}

TEST_F(HistoryMethodsTest, WorldlineOrdersThoughtsByFirstCommitAndKeepsEdgesBetweenThem) {
  build_space();
  ojson w = call("graph.worldline");
  std::vector<std::string> ids;
  for (const ojson& n : w["nodes"]) ids.push_back(n["id"]);
  // The person is a grounding root and the concept is no move; the seed-only idea is last.
  EXPECT_EQ(ids, (std::vector<std::string>{"which_db", "use_sqlite", "seed_idea"}));
  const ojson& first = w["nodes"][0];
  EXPECT_EQ(first["created_at"], "2025-01-05T09:00:00+00:00");
  EXPECT_EQ(first["author"], "Ann");
  // The asked commit is one update; the other is confirmed, which names the question only in its
  // closes field.
  EXPECT_EQ(first["updates"], 2);
  EXPECT_EQ(first["layer"], "knowing");
  EXPECT_TRUE(first.contains("flags"));
  EXPECT_EQ(w["nodes"][1]["updates"], 2);
  // A thought found in no commit has an empty time and zero updates, and it sorts after the dated
  // ones.
  EXPECT_EQ(w["nodes"][2]["created_at"], "");
  EXPECT_EQ(w["nodes"][2]["updates"], 0);
  // The document also links use_sqlite to Ann, but she is not among the nodes, so that edge is
  // dropped and only closes remains.
  ASSERT_EQ(w["edges"].size(), 1u);
  EXPECT_EQ(w["edges"][0]["source"], "use_sqlite");
  EXPECT_EQ(w["edges"][0]["target"], "which_db");
  EXPECT_EQ(w["edges"][0]["role"], "closes");
  // Only the presence and order of the keys are checked, since the latency differs from run to
  // run.
  std::vector<std::string> meta_keys;
  for (const auto& [k, v] : w["meta"].items()) meta_keys.push_back(k);
  EXPECT_EQ(meta_keys, (std::vector<std::string>{"op", "latency_ms", "nodes", "edges"}));
  EXPECT_EQ(w["meta"]["nodes"], 3);

  MemoryRepository::create("plain", "plain", "tester");
  ojson empty = call("graph.worldline", {{"space_id", "plain"}});
  EXPECT_TRUE(empty["nodes"].empty());
  EXPECT_TRUE(empty["edges"].empty());
}

// The worldline reads the space's live retriever (the cache the other reasoning views
// share, backed by the space's index file) instead of parsing the space on its own.
TEST_F(HistoryMethodsTest, WorldlineUsesTheLiveRetrieverOfTheSpace) {
  build_space();
  // Drops retrievers held in memory, so that the next call has to build one and write its index
  // file.
  clear_live_retrievers();
  const fs::path index = index_file_for("team/memory");
  // Without this check, a file left from before would make the later existence check pass for no
  // reason.
  ASSERT_FALSE(fs::exists(index));
  ojson w = call("graph.worldline");
  EXPECT_EQ(w["meta"]["nodes"], 3);
  EXPECT_TRUE(fs::exists(index)) << "the worldline built no live retriever";
  // The cached retriever is the one the worldline read: a later call reuses it.
  std::shared_ptr<Retriever> live = live_retriever("team/memory");
  // Compares the pointers, not the contents: both calls must return the same object.
  EXPECT_EQ(live, live_retriever("team/memory"));
  // Only the nodes are compared, because meta holds a latency that may differ between calls.
  EXPECT_EQ(call("graph.worldline")["nodes"], w["nodes"]);
}

TEST_F(HistoryMethodsTest, SearchAndDecisionChainComeFromTheRuleContext) {
  build_space();
  ojson chain = call("graph.decision_chain");
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0]["what"], "Keep SQLite");
  // The context is the subject of the commit just before the decision: confirmed follows decided.
  EXPECT_EQ(chain[0]["context_before"], "decided");
  EXPECT_EQ(chain[1]["why"], "embedded");
  std::vector<std::string> keys;
  for (const auto& [k, v] : chain[1].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"sha", "when", "what", "why", "alternatives",
                                            "context_before", "agent", "confidence"}));
  EXPECT_EQ(call("graph.decision_chain", {{"limit", 1}}).size(), 1u);
  // A limit that is not a number must be refused, not replaced by the default of 10; the wording
  // of the error is left open.
  EXPECT_NE(failure("graph.decision_chain", {{"space_id", "team/memory"}, {"limit", "many"}}),
            "(no failure)");

  ojson report = call("graph.search", {{"query", "why sqlite"}});
  ASSERT_TRUE(report.is_string());
  std::string text = report.get<std::string>();
  EXPECT_EQ(text.rfind("## ZMD Graph Search Results _(query: \"why sqlite\")_\n", 0), 0u) << text;
  EXPECT_NE(text.find("## Unresolved Issues (1)\n- **[BLOCK]** Backups are missing"),
            std::string::npos);
  // A missing query counts as empty text and still gives a report on the current state.
  EXPECT_NE(call("graph.search").get<std::string>().find("_This is what is true right now._"),
            std::string::npos);
}

TEST_F(HistoryMethodsTest, StatusSummarisesTheSpace) {
  MemoryRepository repo = build_space();
  ojson s = call("space.status");
  std::vector<std::string> keys;
  for (const auto& [k, v] : s.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"space_id", "branch", "quality", "commit_count",
                                            "blockers", "head_sha"}));
  EXPECT_EQ(s["space_id"], "team/memory");
  EXPECT_EQ(s["branch"], repo.current_branch());
  // Four commits come from build_space and one from creating the space.
  EXPECT_EQ(s["commit_count"], 5);
  // git ends its output with a newline; the first 40 characters are the commit id alone.
  EXPECT_EQ(s["head_sha"], git(repo.dir(), {"rev-parse", "HEAD"}).substr(0, 40));
  ASSERT_EQ(s["blockers"].size(), 1u);
  EXPECT_EQ(s["blockers"][0]["description"], "Backups are missing");
  // The cause given is the subject of the commit just before the blocker.
  EXPECT_EQ(s["blockers"][0]["caused_by"], "confirmed");
  double q = s["quality"].get<double>();
  EXPECT_GT(q, 0.0);
  EXPECT_LE(q, 100.0);

  // The active space is used without space_id; the count stops at 200.
  set_active_space("team/memory");
  // The head is read before the import, since the new commits must continue from it. One
  // fast-import run replaces 205 separate git commits.
  std::string stream, from = git(repo.dir(), {"rev-parse", "HEAD"}).substr(0, 40);
  for (int i = 0; i < 205; ++i) {
    // "data 1" announces a message of exactly one byte, the n on the next line; the two must
    // change together.
    stream += "commit refs/heads/" + repo.current_branch() +
              "\ncommitter T <t@example.com> 1736330400 +0000\ndata 1\nn\n";
    // Only the first commit names its parent. Later ones in the same stream follow the branch tip,
    // but without this line the first would start a history unconnected to the existing branch.
    if (i == 0) stream += "from " + from + "\n";
    stream += "\n";
  }
  ProcessOptions options;
  options.cwd = repo.dir().string();
  options.stdin_data = stream;
  ASSERT_EQ(run_process({"git", "fast-import", "--quiet"}, options).exit_code, 0);
  // Goes straight to the registry because the fixture's call would add a space_id. The space now
  // has 5 + 205 = 210 commits, so 200 shows the limit.
  EXPECT_EQ(registry_.dispatch("space.status", ojson::object())["commit_count"], 200);
}

}  // namespace
}  // namespace zephol
