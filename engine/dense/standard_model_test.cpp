// The standard model itself, fetched by name into the user's model cache: token ids and
// vector components as PyTorch's sentence-transformers computes them (the full comparison
// over 520 texts is bench/dense/run-parity.sh), and the meaning across languages that
// semantic search relies on. Skipped, with the reason, where the model hub is unreachable.
#include <gtest/gtest.h>

#include <cmath>

#include "dense/embedding_model.h"
#include "dense/testdata/standard_model.h"

namespace zephol::dense {
namespace {

double cosine(const std::vector<float>& a, const std::vector<float>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    ab += static_cast<double>(a[i]) * b[i];
    aa += static_cast<double>(a[i]) * a[i];
    bb += static_cast<double>(b[i]) * b[i];
  }
  return ab / std::sqrt(aa * bb);
}

std::shared_ptr<const EmbeddingModel> model_or_skip(std::string* reason) {
  return test_model::standard_model(reason);
}

TEST(StandardModel, TokensAndVectorsAreTheReferenceOnes) {
  std::string reason;
  auto model = model_or_skip(&reason);
  if (!model) GTEST_SKIP() << reason;
  EXPECT_EQ(model->dimension(), 384);
  EXPECT_EQ(model->max_length(), 128);
  struct Case {
    std::string text;
    std::vector<int> ids;
    std::vector<double> head;  // the first four components
  };
  const std::vector<Case> cases = {
      {"Hello world", {0, 35378, 8999, 2}, {0.03809, 0.21076, 0.2398, 0.22881}},
      {"Pricing-Model v2 가격정책!",
       {0, 2319, 21896, 9, 140290, 81, 304, 31820, 76231, 38, 2},
       {-0.2276, 0.34792, -0.13913, -0.01433}},
      // Compatibility forms (ligature, full width) fold; the emoji is unknown to the model.
      {"Café 🙂 ﬁnancial  ｆｕｌｌ", {0, 61427, 3143, 53477, 4393, 2}, {0.28753, -0.25542, -0.14095, 0.36185}},
      {"", {0, 2}, {0.22692, 0.08178, 0.02354, -0.03024}},
      {"주전자가 물을 더 빨리 끓인다",
       {0, 5837, 112242, 713, 6, 88470, 6116, 149545, 6, 249855, 1571, 1875, 2},
       {0.05913, 0.23733, 0.00122, 0.03473}},
  };
  std::vector<std::string> texts;
  for (const auto& c : cases) texts.push_back(c.text);
  const auto vectors = model->encode(texts);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(model->token_ids(cases[i].text), cases[i].ids) << cases[i].text;
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(vectors[i][k], cases[i].head[k], 2e-5) << cases[i].text << " #" << k;
  }
  std::string long_text;
  for (int i = 0; i < 600; ++i) long_text += "plan ";
  const auto ids = model->token_ids(long_text);
  EXPECT_EQ(ids.size(), 128u);
  EXPECT_EQ(ids.back(), 2);
}

// A Korean sentence lands next to its English translation, far from an unrelated one.
TEST(StandardModel, TranslationsLieCloseTogether) {
  std::string reason;
  auto model = model_or_skip(&reason);
  if (!model) GTEST_SKIP() << reason;
  const auto v = model->encode({"The kettle boils water faster", "주전자가 물을 더 빨리 끓인다",
                                "Quarterly revenue grew by ten percent"});
  EXPECT_NEAR(cosine(v[0], v[1]), 0.60806, 1e-4);
  EXPECT_NEAR(cosine(v[0], v[2]), 0.16659, 1e-4);
}

}  // namespace
}  // namespace zephol::dense
