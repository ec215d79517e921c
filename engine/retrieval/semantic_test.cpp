// load_dense over the embedding-model runner, with tiny models standing in for the real
// ones in an offline model folder.
#include "retrieval/semantic.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "dense/testdata/tiny_models.h"
#include "util/error.h"

namespace zephol::dense {
namespace {

using LoadDense = TinyModels;

// Both models sit in one folder under different names, so matching each model's own expected
// vectors also shows that the name selects the model.
TEST_F(LoadDense, EncodesPassagesAndQueriesWithTheNamedModel) {
  testing::TempDir tmp;
  copy_of("bert", tmp.path() / DEFAULT_MODEL);
  copy_of("xlmr", tmp.path() / MAX_RECALL_MODEL);
  ::setenv("ZEPHOL_MODEL_DIR", tmp.path().c_str(), 1);

  auto standard = load_dense();
  EXPECT_EQ(standard->name(), DEFAULT_MODEL);
  const auto& e = (*expected_)["bert"]["passage"]["vectors"];
  const auto vectors = standard->encode(texts());
  // ASSERT rather than EXPECT: the loop below indexes vectors by text, so a short result must end
  // the test before an out-of-range read.
  ASSERT_EQ(vectors.size(), texts().size());
  for (size_t i = 0; i < texts().size(); ++i)
    expect_close(vectors[i], e[i].get<std::vector<double>>(), 1e-4, "text " + std::to_string(i));

  // The max-recall model encodes entity texts as passages and a search as a query.
  auto max = load_dense(MAX_RECALL_MODEL, [](const std::string&) {});
  EXPECT_EQ(max->name(), MAX_RECALL_MODEL);
  expect_close(max->encode({texts()[1]})[0],
               (*expected_)["xlmr"]["passage"]["vectors"][1].get<std::vector<double>>(), 1e-4, "passage");
  expect_close(max->encode_one(texts()[1]),
               (*expected_)["xlmr"]["query"]["vectors"][1].get<std::vector<double>>(), 1e-4, "query");
  ::unsetenv("ZEPHOL_MODEL_DIR");
}

TEST_F(LoadDense, CorruptModelFailsWithTheRunnersReason) {
  testing::TempDir tmp;
  const auto d = copy_of("bert", tmp.path() / DEFAULT_MODEL);
  // The weights file stays in place at 100 bytes, so the load must fail on its content, not on a
  // missing file.
  stdfs::resize_file(d / "model.safetensors", 100);
  ::setenv("ZEPHOL_MODEL_DIR", tmp.path().c_str(), 1);
  try {
    load_dense();
    // Reached only if load_dense() returns normally; without it a successful load would pass
    // unnoticed.
    ADD_FAILURE() << "loaded a truncated model";
  } catch (const Error& e) {
    const std::string msg = e.what();
    // rfind from position 0 can match only at index 0, making this a prefix check. The prefix
    // lacks the file name, so finding it next shows that the runner's text was appended.
    EXPECT_EQ(msg.rfind("dense semantic search needs the optional semantic component and a downloaded model", 0), 0u) << msg;
    EXPECT_NE(msg.find("model.safetensors"), std::string::npos) << msg;
  }
  ::unsetenv("ZEPHOL_MODEL_DIR");
}

}  // namespace
}  // namespace zephol::dense
