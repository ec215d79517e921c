// The desktop's background model load, with a tiny model from a model folder and with the
// standard model fetched by name as a user's machine fetches it: once the state is
// "ready", the next search rebuilds the space's index with embeddings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/test_data_root.h"
#include "dense/testdata/standard_model.h"
#include "dense/testdata/tiny_models.h"
#include "handlers/all_methods.h"
#include "retrieval/semantic.h"
#include "service/live_retrievers.h"
#include "core/head_documents.h"
#include "retrieval/retriever.h"
#include "retrieval/word_encoder.h"
#include "store/pack.h"
#include "util/fs.h"
#include "store/sqlite.h"

namespace zephol {
namespace {

using SemanticSearchTest = dense::TinyModels;

ojson wait_for_load(Registry& registry) {
  ojson status;
  for (int i = 0; i < 1200; ++i) {  // the load runs in the background; allow it minutes
    status = registry.dispatch("semantic.status", ojson::object());
    if (status["state"] == "ready" || status["state"] == "error") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return status;
}

TEST_F(SemanticSearchTest, ReadyModelAddsEmbeddingsToTheIndex) {
  testing::TempDir models;
  copy_of("bert", models.path() / DEFAULT_MODEL);
  setenv("ZEPHOL_MODEL_DIR", models.path().c_str(), 1);
  setenv("ZEPHOL_MODEL_HUB_URL", "http://127.0.0.1:9", 1);
  Registry registry;
  register_all_methods(registry);

  MemoryRepository repo = MemoryRepository::create("team/dense", "dense", "tester");
  repo.write("notes.md",
             "[[Kettle Plan]]\n>>what: boil water faster\n[[Price Review]]\n>>what: cost of the release\n");
  repo.commit("seed");

  ojson status = wait_for_load(registry);
  ASSERT_EQ(status["state"], "ready") << status.dump();
  EXPECT_EQ(status["model"], DEFAULT_MODEL);

  const ojson found = registry.dispatch("graph.find", {{"space_id", "team/dense"}, {"query", "kettle"}});
  ASSERT_FALSE(found["cards"].empty());
  EXPECT_EQ(found["cards"][0]["id"], "kettle_plan");
  auto pack = ZepholPack::open(index_file_for("team/dense").string());
  EXPECT_EQ(pack->manifest_get("dense_model"), std::optional<std::string>(DEFAULT_MODEL));
  EXPECT_TRUE(pack->has_dense());
  unsetenv("ZEPHOL_MODEL_DIR");
  unsetenv("ZEPHOL_MODEL_HUB_URL");
}

// By name, with no model folder: the standard model comes from the user's model cache
// (fetched there on first use), the ready line is written, and a Korean question finds
// the English memory it shares no word with.
TEST(SemanticSearchByName, StandardModelMakesSearchCrossLingual) {
  ZEPHOL_REQUIRE_STANDARD_MODEL();
  Registry registry;
  register_all_methods(registry);
  MemoryRepository repo = MemoryRepository::create("team/meaning", "meaning", "tester");
  repo.write("notes.md",
             "[[Kettle Plan]]\n>>what: boil water faster in the morning\n"
             "[[Price Review]]\n>>what: what the release costs our customers\n"
             "[[Hiring Round]]\n>>what: two new engineers join in spring\n");
  repo.commit("seed");

  ::testing::internal::CaptureStderr();
  registry.dispatch("semantic.set_model", {{"mode", "standard"}});  // drops any model loaded before
  const ojson status = wait_for_load(registry);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(status["state"], "ready") << status.dump() << log;
  EXPECT_EQ(status["model"], DEFAULT_MODEL);
  EXPECT_NE(log.find("[sidecar] semantic search ready\n"), std::string::npos) << log;

  struct Case {
    const char* query;
    const char* first;
  };
  for (const Case& c : {Case{"물을 빨리 끓이는 방법", "kettle_plan"}, Case{"가격이 얼마인가요", "price_review"},
                        Case{"새로운 엔지니어 채용", "hiring_round"}}) {
    const ojson found = registry.dispatch("graph.find", {{"space_id", "team/meaning"}, {"query", c.query}, {"k", 3}});
    ASSERT_FALSE(found["cards"].empty()) << c.query;
    EXPECT_EQ(found["cards"][0]["id"], c.first) << c.query << ": " << found["cards"].dump();
  }
  auto pack = ZepholPack::open(index_file_for("team/meaning").string());
  EXPECT_EQ(pack->manifest_get("dense_model"), std::optional<std::string>(DEFAULT_MODEL));

  // A new commit rebuilds the index; the kept vectors cover the unchanged entities, so
  // only the new entity's text joins the vector cache.
  auto kept = [] {
    auto db = sqlite::Database::open(vector_cache_file().string());
    auto stmt = db->prepare("SELECT count(*) FROM vectors WHERE model = ?1");
    stmt.bind(1, DEFAULT_MODEL);
    stmt.step();
    return stmt.int64(0);
  };
  const int64_t before = kept();
  EXPECT_GE(before, 3);
  repo.write("more.md", "[[Garden Bench]]\n>>what: a wooden seat under the apple tree\n");
  repo.commit("more");
  const ojson found = registry.dispatch("graph.find", {{"space_id", "team/meaning"}, {"query", "사과나무 아래 의자"}, {"k", 3}});
  ASSERT_FALSE(found["cards"].empty());
  EXPECT_EQ(found["cards"][0]["id"], "garden_bench") << found["cards"].dump();
  EXPECT_EQ(kept(), before + 1);
}

// The AI tools' retrievers fuse the dense list once the desktop has embedded the space,
// follow new commits from the kept vectors, and keep to full text when the tools'
// preference says "off" or the space has no embedded index.
TEST(SemanticSearchByName, ToolsSearchMeaningWhereTheSpaceIsEmbedded) {
  ZEPHOL_REQUIRE_STANDARD_MODEL();
  Registry registry;
  register_all_methods(registry);
  MemoryRepository repo = MemoryRepository::create("team/tools", "tools", "tester");
  repo.write("notes.md",
             "[[Kettle Plan]]\n>>what: boil water faster in the morning\n"
             "[[Hiring Round]]\n>>what: two new engineers join in spring\n");
  repo.commit("seed");
  auto tools_find = [&](const std::string& query) -> std::string {
    MemoryRepository r = MemoryRepository::open("team/tools");
    std::vector<std::string> texts = ordered_head_texts(r);
    auto dense = tools_dense_search("team/tools", texts, r.head_commit_id());
    if (!dense) return "(no dense search)";
    Retriever retriever(dense->pack->hydrate(), dense->pack, LayerFn{}, engine_sparse_encoder(), dense->encoder);
    const auto found = retriever.find(query, 3);
    return found.cards.empty() ? "(nothing)" : found.cards.front().id;
  };
  EXPECT_EQ(tools_find("물을 빨리 끓이는 방법"), "(no dense search)") << "not embedded by the desktop yet";

  registry.dispatch("semantic.set_model", {{"mode", "standard"}});
  ASSERT_EQ(wait_for_load(registry)["state"], "ready");
  registry.dispatch("graph.find", {{"space_id", "team/tools"}, {"query", "kettle"}});  // the desktop embeds
  EXPECT_EQ(tools_find("물을 빨리 끓이는 방법"), "kettle_plan");

  repo.write("more.md", "[[Garden Bench]]\n>>what: a wooden seat under the apple tree\n");
  repo.commit("more");
  EXPECT_EQ(tools_find("사과나무 아래 의자"), "garden_bench");

  write_file_atomic(paths().data_root / "semantic_tools.txt", "off\n");
  EXPECT_EQ(tools_find("사과나무 아래 의자"), "(no dense search)");
  std::filesystem::remove(paths().data_root / "semantic_tools.txt");
}

}  // namespace
}  // namespace zephol
