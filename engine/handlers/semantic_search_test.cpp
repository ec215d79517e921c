// The desktop's background model load with a real (tiny) model: once the state is
// "ready", the next search rebuilds the space's index with embeddings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/test_data_root.h"
#include "dense/testdata/tiny_models.h"
#include "handlers/all_methods.h"
#include "retrieval/semantic.h"
#include "store/pack.h"

namespace zephol {
namespace {

using SemanticSearchTest = dense::TinyModels;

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

  ojson status;
  for (int i = 0; i < 1200; ++i) {  // the load runs in the background; allow it minutes
    status = registry.dispatch("semantic.status", ojson::object());
    if (status["state"] == "ready" || status["state"] == "error") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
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

}  // namespace
}  // namespace zephol
