/*
 * Checks the commit-log readers against small repositories built on the spot: commits are written
 * with fixed dates, the log is read back, and the derived lists are compared. The one-pass index
 * and the single-entity reader are two routes to the same facts, so they are also compared with
 * each other. The last test joins the index with a hand-written reasoning graph to build the
 * worldline.
 */
#include "legacy/history.h"

#include <gtest/gtest.h>

#include "legacy/test_space.h"

namespace zephol::legacy {
namespace {

using testing::commit_at;
using testing::fresh_space;

// Lays out a commit message as subject, ZMD body and trailer, parted by blank lines.
std::string zcp(const std::string& subject, const std::string& body) {
  return subject + "\n\n" + body + "\n\nZCP-Type: note";
}

std::vector<std::string> subjects(const std::vector<EntityCommit>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.subject);
  return out;
}

// The entity is written as "Pricing V2", "pricing_v2" and "*PRICING V2"; all three must land on
// the id pricing_v2, so case, spaces and the sigil make no difference.
TEST(EntityHistory, ListsEveryCommitThatWroteTheEntityNewestFirst) {
  MemoryRepository repo = fresh_space("legacy/history");
  commit_at(repo, "2025-01-05T10:00:00Z", zcp("price plan", "[[Pricing V2]]\n>>status: draft"),
            "Ann");
  commit_at(repo, "2025-01-06T10:00:00Z", zcp("unrelated", "[[Lunch]]\n>>menu: noodles"));
  commit_at(repo, "2025-01-07T10:00:00Z", "no body\n\nZCP-Type: note");
  commit_at(repo, "2025-02-01T10:00:00Z", zcp("raise", "We raised [[pricing_v2]] again."));
  // Pricing V1 appears nowhere but as the target of this arrow, and still counts as the third id
  // in the index below.
  commit_at(repo, "2025-03-01T10:00:00Z",
            zcp("fenced", "```\nold\n```\n[[*PRICING V2]] →(supersedes) [[Pricing V1]]"));
  std::vector<CommitRecord> log = repo.log(kHistoryCommits);

  std::vector<EntityCommit> list = entity_commits(log, "pricing_v2");
  EXPECT_EQ(subjects(list), (std::vector<std::string>{"fenced", "raise", "price plan"}));
  EXPECT_EQ(list.back().author, "Ann");
  EXPECT_EQ(list.back().time, "2025-01-05T10:00:00+00:00");
  EXPECT_EQ(list.back().commit.size(), 8u);
  EXPECT_EQ(list.back().to_json().dump(),
            ojson({{"commit", list.back().commit}, {"author", "Ann"},
                   {"time", "2025-01-05T10:00:00+00:00"}, {"subject", "price plan"}})
                .dump());
  EXPECT_TRUE(entity_commits(log, "nobody").empty());
  EXPECT_TRUE(entity_commits(log, "").empty());

  // The one-pass index agrees with the single-entity reader for every entity.
  EntityCommitIndex index = build_entity_commit_index(log);
  ASSERT_EQ(index.size(), 3u);  // pricing_v2, lunch, pricing_v1
  for (const auto& [id, commits] : index)
    EXPECT_EQ(subjects(commits), subjects(entity_commits(log, id))) << id;
}

TEST(EntityHistory, BodiesThatCannotNameTheEntityAreNotParsed) {
  // The last column is what the cheap test may answer, not whether the body really names the
  // entity. A needless true costs one parse, but a wrong false would lose a commit, so doubtful
  // bodies must give true.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"[[Pricing V2]]", "pricing_v2", true},
      {"see [[Other]] and pricing v2 in prose", "pricing_v2", true},  // parse decides
      {"no references at all, pricing v2", "pricing_v2", false},
      {"[[Other]]", "pricing_v2", false},
      {"[[Pri```x```cing V2]]", "pricing_v2", true},  // a fence can join a name
      {"[[\xff Pricing]]", "pricing", true},
      {"[[ÄB C]]", "äb_c", true},
  };
  for (const auto& [body, id, may] : cases) EXPECT_EQ(body_may_name(body, id), may) << body;
}

TEST(FieldHistory, KeepsTrailsOfValuesAndCollapsesOnlyConsecutiveRepeats) {
  MemoryRepository repo = fresh_space("legacy/fields");
  // Read newest first, status is final, final, draft. The third commit writes another entity and
  // does not break the run, so the trail is final, draft. The values of tone are a, b, a, and all
  // three stay because the equal ones are not neighbours.
  const char* steps[][2] = {
      {"2025-01-01T00:00:00Z", "[[Plan]]\n>>status: draft\n>>tone: a"},
      {"2025-01-02T00:00:00Z", "[[Plan]]\n>>status: final\n>>tone: b"},
      {"2025-01-03T00:00:00Z", "[[Other]]\n>>status: elsewhere"},
      {"2025-01-04T00:00:00Z", "[[Plan]]\n>>status: final\n>>tone: a\n>>owner: [[@Ann]]"},
  };
  int n = 0;
  for (const auto& [when, body] : steps) commit_at(repo, when, zcp("step " + std::to_string(++n), body));
  std::vector<CommitRecord> log = repo.log(kHistoryCommits);

  auto trails = field_history(log, "plan");
  ASSERT_EQ(trails.size(), 3u);
  std::vector<std::string> names;
  for (const auto& [name, _] : trails) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"status", "tone", "owner"}));
  const auto& status = trails.at("status");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0].value, "final");
  EXPECT_EQ(status[0].commit, log[0].sha);  // the newest of the run of "final"
  EXPECT_EQ(status[1].value, "draft");
  EXPECT_EQ(status[1].time, "2025-01-01T00:00:00+00:00");
  const auto& tone = trails.at("tone");
  ASSERT_EQ(tone.size(), 3u);
  EXPECT_EQ(tone[0].value + tone[1].value + tone[2].value, "aba");
  EXPECT_EQ(trails.at("owner")[0].value, "[[@Ann]]");

  ojson j = field_history_json("plan", trails);
  EXPECT_EQ(j["entity"], "plan");
  EXPECT_EQ(j["fields"]["status"]["latest"], j["fields"]["status"]["history"][0]);
  EXPECT_EQ(j["fields"]["status"]["latest"]["value"], "final");
  EXPECT_EQ(field_history_json("nobody", field_history(log, "nobody")).dump(),
            R"({"entity":"nobody","fields":{}})");
}

TEST(Worldline, PlacesMovesOnTheTimeLineAndDropsGroundingRoots) {
  MemoryRepository repo = fresh_space("legacy/worldline");
  commit_at(repo, "2025-01-05T09:00:00Z", zcp("first", "[[?Which DB]]"));
  // This commit is made second but dated first, so the node order expected below follows the
  // dates, not the order of committing.
  commit_at(repo, "2025-01-03T09:00:00Z", zcp("older", "[[*Use SQLite]]\n>>derived-from: [[@Ann]]"));
  commit_at(repo, "2025-02-01T09:00:00Z", zcp("again", "[[*Use SQLite]]\n>>closes: [[?Which DB]]"));
  // The log is a temporary that dies with this statement; the index can outlive it because its
  // entries hold their own strings.
  EntityCommitIndex index = build_entity_commit_index(repo.log(kHistoryCommits));

  auto node = [](const char* id, const char* type, const char* layer) {
    return ojson{{"id", id}, {"label", id}, {"type", type}, {"layer", layer},
                 {"flags", ojson::array()}, {"refs", 1}};
  };
  // Three moves are mixed with a subject-layer person and a concept. Of the edges, only "closes"
  // joins two moves, so it alone survives.
  ojson graph = {
      {"nodes", {node("seed_idea", "idea", "knowing"), node("use_sqlite", "decision", "knowing"),
                 node("ann", "person", "subject"), node("which_db", "question", "knowing"),
                 node("flow", "concept", "knowing")}},
      {"edges", {{{"source", "use_sqlite"}, {"target", "ann"}, {"role", "derived-from"}},
                 {{"source", "use_sqlite"}, {"target", "which_db"}, {"role", "closes"}},
                 {{"source", "which_db"}, {"target", "flow"}, {"role", "derived-from"}}}},
      {"meta", {{"op", "reasoning_dag"}, {"latency_ms", 1.5}, {"nodes", 5}, {"edges", 3}}}};

  // Indexing only the moves gives the same lists for them.
  std::unordered_set<std::string> moves = worldline_moves(graph);
  EXPECT_EQ(moves, (std::unordered_set<std::string>{"seed_idea", "use_sqlite", "which_db"}));
  EntityCommitIndex only = build_entity_commit_index(repo.log(kHistoryCommits), &moves);
  // No commit names seed_idea, so it gets no entry, not even an empty list.
  EXPECT_EQ(only.size(), 2u);
  for (const auto& [id, list] : only) EXPECT_EQ(list.size(), index.at(id).size()) << id;

  ojson w = worldline(graph, index);
  ASSERT_EQ(w["nodes"].size(), 3u);
  EXPECT_EQ(w["nodes"][0]["id"], "use_sqlite");
  EXPECT_EQ(w["nodes"][0]["created_at"], "2025-01-03T09:00:00+00:00");
  EXPECT_EQ(w["nodes"][0]["updates"], 2);
  EXPECT_EQ(w["nodes"][0]["author"], "Test User");
  EXPECT_EQ(w["nodes"][0]["label"], "use_sqlite");  // reasoning-graph members are kept
  EXPECT_EQ(w["nodes"][1]["id"], "which_db");
  // The commits "first" and "again" make 2: being referenced in a closes field counts as a write
  // too.
  EXPECT_EQ(w["nodes"][1]["updates"], 2);
  const ojson& last = w["nodes"][2];  // only in a seed document: undated, last
  EXPECT_EQ(last["id"], "seed_idea");
  EXPECT_EQ(last["created_at"], "");
  EXPECT_EQ(last["author"], "");
  EXPECT_EQ(last["created_sha"], "");
  EXPECT_EQ(last["updates"], 0);
  ASSERT_EQ(w["edges"].size(), 1u);
  EXPECT_EQ(w["edges"][0]["target"], "which_db");
  // The operation name and both counts are new; the latency is carried over from the input graph.
  EXPECT_EQ(w["meta"].dump(), R"({"op":"worldline","latency_ms":1.5,"nodes":3,"edges":1})");

  ojson none = worldline(ojson::object(), index);
  EXPECT_TRUE(none["nodes"].empty());
  EXPECT_TRUE(none["edges"].empty());
}

}  // namespace
}  // namespace zephol::legacy
