/*
 * Calls the search, graph and semantic-model methods by name and checks the JSON they return, with
 * real repositories and index files underneath. A test writes marked-up text into a repository,
 * commits it and then queries, since a commit is what moves the head the retrievers follow. The
 * cache of live retrievers outlives a single test, so the fixture empties it before each one. Some
 * tests empty it again midway, to make the next request go back to the files on disk.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/test_data_root.h"
#include "handlers/methods_test_fixture.h"
#include "service/live_retrievers.h"
#include "util/error.h"

namespace zephol {
namespace {

namespace fs = std::filesystem;
using testing::data_env;
using Ids = std::vector<std::string>;
using testing::TempDir;

// The dense model cannot load here (the fixture gives no model folder and no reachable
// hub): search stays lexical and the semantic state ends in "error".
class RetrievalMethodsTest : public testing::MethodsTest {
 protected:
  void SetUp() override {
    MethodsTest::SetUp();
    clear_live_retrievers();
  }
  Ids card_ids(const ojson& result) {
    Ids out;
    for (const auto& c : result["cards"]) out.push_back(c["id"].get<std::string>());
    return out;
  }
  // Tells a reused index file from a replaced one: a new file put in its place has another inode
  // number, while reading the old one leaves the number alone.
  static ino_t inode(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
  }
};

TEST_F(RetrievalMethodsTest, CommitIsSeenByTheNextFindAndTheIndexFollowsTheHead) {
  MemoryRepository repo = MemoryRepository::create("team/alpha", "alpha", "tester");
  repo.write("notes.md", "[[Kettle Plan]]\n>>what: boil water faster\n");
  repo.commit("seed");
  const ojson params = {{"space_id", "team/alpha"}, {"query", "kettle"}};
  EXPECT_EQ(card_ids(call("graph.find", params)), Ids{"kettle_plan"});
  // The slash in the space id becomes a double underscore in the index's file name.
  fs::path index = paths().index_dir / "team__alpha.db";
  ASSERT_TRUE(fs::exists(index));
  ino_t built = inode(index);

  // Same head: the cached retriever answers; even a fresh cache reuses the file.
  EXPECT_EQ(card_ids(call("graph.find", params)), Ids{"kettle_plan"});
  // With the cache empty the retriever has to come from disk. The unchanged inode shows that the
  // file was opened again and not rebuilt.
  clear_live_retrievers();
  EXPECT_EQ(card_ids(call("graph.find", params)), Ids{"kettle_plan"});
  EXPECT_EQ(inode(index), built);

  // Nothing clears the cache after this commit, so finding the new entity shows that the changed
  // head alone is enough. The ids are sorted because the ranking of the two is not under test.
  repo.write("notes.md", "[[Kettle Plan]]\n>>what: boil water faster\n[[Kettle Lid]]\n");
  repo.commit("lid");
  Ids after = card_ids(call("graph.find", params));
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, (Ids{"kettle_lid", "kettle_plan"}));
  // A new head gives a new file in place of the old one, not an update inside it.
  EXPECT_NE(inode(index), built);
}

TEST_F(RetrievalMethodsTest, SharedCacheServesConcurrentWorkers) {
  MemoryRepository repo = MemoryRepository::create("busy", "busy", "tester");
  repo.write("a.md", "[[Shared Thing]]\n>>what: one index for all workers\n");
  repo.commit("seed");
  std::vector<std::thread> workers;
  // Sized before the threads start: each worker writes only its own element and the vector never
  // reallocates, so no lock is needed. The results are read after every thread has been joined.
  std::vector<Ids> seen(8);
  for (int i = 0; i < 8; ++i) {
    // `i` is captured by value because the loop goes on changing it while the thread runs.
    workers.emplace_back([&, i] {
      seen[i] = card_ids(call("graph.find", {{"space_id", "busy"}, {"query", "shared"}}));
    });
  }
  for (auto& t : workers) t.join();
  for (const Ids& s : seen) EXPECT_EQ(s, Ids{"shared_thing"});
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(paths().index_dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // one index, no temporary files left behind
}

TEST_F(RetrievalMethodsTest, FailuresAndParameters) {
  MemoryRepository repo = MemoryRepository::create("p", "p", "tester");
  // Entity ids are the names in lower case with underscores, so "Open One" is looked up as
  // "open_one". B is declared nowhere and appears only as the target of a contradiction, yet
  // asking for its conflicts must still return its card.
  repo.write("a.md", "[[?Open One]]\n[[*A]]\n>>contradicts: [[*B]]\n");
  repo.commit("seed");
  EXPECT_THROW(call("graph.find", {{"space_id", "no-such"}, {"query", "x"}}), Error);
  EXPECT_THROW(call("graph.recall_facts", {{"space_id", "p"}}), Error);
  EXPECT_THROW(call("graph.expand", {{"space_id", "p"}}), Error);
  // A value of the wrong type fails instead of falling back to the default of 5.
  EXPECT_THROW(call("graph.find", {{"space_id", "p"}, {"k", "many"}}), Error);
  EXPECT_EQ(card_ids(call("graph.recall_open", {{"space_id", "p"}})), Ids{"open_one"});
  EXPECT_EQ(card_ids(call("graph.recall_conflicts", {{"space_id", "p"}, {"entity", "B"}})),
            Ids{"b"});
  // The type is passed as a plain string here, which the method accepts like a list of one.
  EXPECT_EQ(card_ids(call("graph.match", {{"space_id", "p"}, {"type", "question"}})),
            Ids{"open_one"});
  EXPECT_EQ(call("graph.reasoning_dag", {{"space_id", "p"}})["meta"]["op"], "reasoning_dag");
  ojson endeavors = call("graph.reasoning_endeavors", {{"space_id", "p"}});
  EXPECT_TRUE(endeavors["endeavors"].is_array());
  EXPECT_TRUE(endeavors["unfiled"].is_number());
  EXPECT_TRUE(call("graph.suggest_parents", {{"space_id", "p"}, {"text", "open"}})["candidates"]
                  .is_array());
  EXPECT_TRUE(call("graph.anchors", {{"space_id", "p"}, {"limit", 1}})["cards"].size() <= 1);
}

TEST_F(RetrievalMethodsTest, FederatedSearchOrderAndLimits) {
  for (const std::string id : {"aa", "bb", "zz"}) {
    MemoryRepository repo = MemoryRepository::create(id, id, "tester");
    std::string text = "[[_Internal Lantern]]\n";
    // Five visible entities per space exceed every `per_space` used below, so that limit really
    // cuts. The 200 letters make each text longer than a snippet may be.
    for (int i = 0; i < 5; ++i)
      text += "[[Lantern " + id + std::to_string(i) + "]]\n>>what: lantern number " +
              std::to_string(i) + " " + std::string(200, 'x') + "\n";
    repo.write("a.md", text);
    repo.commit("seed");
  }
  auto spaces_of = [](const ojson& r) {
    Ids out;
    for (const auto& h : r["hits"]) out.push_back(h["space_id"].get<std::string>());
    return out;
  };
  // Spaces in order (the active one first, then by name), at most per_space hits from
  // each and at most k in all; the internal entity takes a search slot but is not shown.
  auto check = [&](const ojson& r, const Ids& order, size_t per_space, size_t k) {
    Ids spaces = spaces_of(r);
    EXPECT_LE(spaces.size(), k);
    EXPECT_FALSE(spaces.empty());
    // `at` only moves forward through the expected order, so a space that shows up again after a
    // later one runs off the end and fails. Spaces may be missing, since `k` can cut the last
    // ones.
    size_t at = 0;
    for (const std::string& s : spaces) {
      while (at < order.size() && order[at] != s) ++at;
      ASSERT_LT(at, order.size()) << "out of order: " << r.dump();
      EXPECT_LE(std::count(spaces.begin(), spaces.end(), s), static_cast<long>(per_space));
    }
    for (const auto& h : r["hits"]) {
      EXPECT_FALSE(h["id"].get<std::string>().starts_with("_"));
      EXPECT_LE(h["snippet"].get<std::string>().size(), 140u);
      EXPECT_TRUE(h["snippet"].get<std::string>().starts_with("lantern number"));
    }
  };
  // Three spaces with at most 2 hits each give no more than 6, below the early stop at 2 × 5 = 10,
  // so all three are searched and the list is cut to 5.
  ojson r = call("search.federated", {{"query", "lantern"}, {"k", 5}, {"per_space", 2},
                                      {"active_space", "zz"}});
  check(r, {"zz", "aa", "bb"}, 2, 5);
  EXPECT_EQ(spaces_of(r).front(), "zz");
  ojson all = call("search.federated", {{"query", "lantern"}});
  check(all, {"aa", "bb", "zz"}, 4, 12);
  EXPECT_GE(spaces_of(all).size(), 9u);  // every space answers with at least 3 of its 4
  ojson two = call("search.federated", {{"query", "lantern"}, {"k", 2}, {"per_space", 4}});
  check(two, {"aa"}, 4, 2);  // the first k hits are the first space's
  // A one-character query touches no space: nothing is built.
  clear_live_retrievers();
  // With the index folder gone, its absence after the call proves that no index was built. The
  // query is three characters long but only one after trimming.
  fs::remove_all(paths().index_dir);
  EXPECT_TRUE(call("search.federated", {{"query", " l "}})["hits"].empty());
  EXPECT_FALSE(fs::exists(paths().index_dir));
}

TEST_F(RetrievalMethodsTest, ProvenanceNewestForWhyOldestForProjectDates) {
  MemoryRepository repo = MemoryRepository::create("prov", "prov", "tester");
  repo.write("a.md", "[[Apollo]]\n>>type: project\n[[*Go]]\n>>part-of: [[Apollo]]\n");
  // Both commit messages declare Go, so both count as commits of "go": `second` is the newest and
  // `first` the oldest.
  std::string first = repo.commit("first", {}, "[[*Go]]\n>>part-of: [[Apollo]]\n");
  repo.write("a.md", "[[Apollo]]\n>>type: project\n[[*Go]]\n>>part-of: [[Apollo]]\n>>why: x\n");
  std::string second = repo.commit("second", {}, "[[*Go]]\n>>why: x\n");

  ojson why = call("graph.recall_why", {{"space_id", "prov"}, {"entity", "go"}});
  ASSERT_FALSE(why["cards"].empty());
  EXPECT_EQ(why["cards"][0]["provenance"]["commit"], second);
  EXPECT_FALSE(why["cards"][0]["provenance"]["author"].get<std::string>().empty());
  ojson expand = call("graph.expand", {{"space_id", "prov"}, {"entity_id", "go"}});
  EXPECT_EQ(expand["cards"][0]["provenance"]["commit"], second);

  // The same entity that showed `second` as its provenance above must show `first` here, because a
  // project view dates a node by its earliest commit.
  ojson pr = call("graph.project_reasoning", {{"space_id", "prov"}, {"endeavor_id", "apollo"}});
  bool found = false;
  for (const auto& n : pr["nodes"]) {
    if (n["id"] != "go") continue;
    found = true;
    EXPECT_EQ(n["created_sha"], first);
    EXPECT_FALSE(n["created_at"].get<std::string>().empty());
  }
  EXPECT_TRUE(found);
  ojson general =
      call("graph.project_reasoning", {{"space_id", "prov"}, {"endeavor_id", "__general__"}});
  EXPECT_TRUE(general["nodes"].empty());
  EXPECT_TRUE(general["edges"].empty());
  EXPECT_EQ(general["endeavor"]["label"], "General thinking");
}

TEST_F(RetrievalMethodsTest, SemanticModelPreferenceAndFailedLoad) {
  EXPECT_THROW(call("semantic.set_model", {{"mode", "huge"}}), Error);
  // The reply carries the mode trimmed and in lower case, and the status must then report that
  // same form.
  EXPECT_EQ(call("semantic.set_model", {{"mode", "MAX "}}), (ojson{{"ok", true}, {"mode", "max"}}));
  EXPECT_EQ(call("semantic.status", ojson::object())["pref"], "max");
  call("semantic.set_model", {{"mode", "standard"}});
  // The load fails in the background: the state ends in "error" with a message.
  ojson status;
  // Polls for up to a minute (600 × 100 ms) and stops as soon as the error state appears. If it
  // never does, the loop just ends and the assertion below fails.
  for (int i = 0; i < 600; ++i) {
    status = call("semantic.status", ojson::object());
    if (status["state"] == "error") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(status["pref"], "standard");
  EXPECT_TRUE(status["model"].is_null());
  // This has to stop the test on failure, because the `error` key read on the next line exists
  // only when there is an error.
  ASSERT_EQ(status["state"], "error");
  EXPECT_NE(status["error"].get<std::string>().find("semantic"), std::string::npos);
}

}  // namespace
}  // namespace zephol
