// The vector cache in front of a dense encoder: a rebuild embeds only texts it has not
// seen with that model, and a broken cache file costs time, never a wrong vector.
#include "retrieval/vector_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "store/sqlite.h"
#include "support/testutil.h"

namespace zephol {
namespace {

// A stand-in model: a text's vector is made from its bytes, and the texts it is asked to
// embed are recorded, so a test can see what the cache spared it.
class RecordingEncoder final : public DenseEncoder {
 public:
  explicit RecordingEncoder(std::string name) : name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  std::vector<std::vector<float>> encode(const std::vector<std::string>& texts) const override {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::vector<float>> out;
    for (const auto& t : texts) {
      seen_.push_back(t);
      out.push_back(vector_of(t));
    }
    return out;
  }
  std::vector<float> encode_one(const std::string& text) const override { return vector_of(text); }
  std::vector<float> vector_of(const std::string& t) const {
    std::vector<float> v(4, 0.5f);
    for (size_t i = 0; i < t.size(); ++i) v[i % 4] += static_cast<unsigned char>(t[i]) * (name_.size() + i);
    return v;
  }
  std::vector<std::string> take_seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return std::exchange(seen_, {});
  }

 private:
  std::string name_;
  mutable std::mutex mu_;
  mutable std::vector<std::string> seen_;
};

using Texts = std::vector<std::string>;

TEST(VectorCache, EmbedsOnlyTextsNotSeenWithThatModel) {
  testing::TempDir dir;
  const auto file = dir.path() / "vectors.sqlite";
  auto model_a = std::make_shared<RecordingEncoder>("model-a");
  auto model_b = std::make_shared<RecordingEncoder>("model-b");
  auto cached_a = with_vector_cache(model_a, file);
  auto cached_b = with_vector_cache(model_b, file);
  EXPECT_EQ(cached_a->name(), "model-a");

  struct Step {
    std::shared_ptr<const DenseEncoder> encoder;
    RecordingEncoder* inner;
    Texts texts;
    Texts embedded;  // what the model itself is asked to embed
  };
  const std::vector<Step> steps = {
      {cached_a, model_a.get(), {"kettle plan", "price review", "hiring"}, {"kettle plan", "price review", "hiring"}},
      // One text changed, one new: only those two reach the model.
      {cached_a, model_a.get(), {"kettle plan", "price review v2", "hiring", "launch"}, {"price review v2", "launch"}},
      // Equal texts in one call are embedded once; known ones not at all.
      {cached_a, model_a.get(), {"same", "same", "hiring", "same"}, {"same"}},
      // Another model has vectors of its own.
      {cached_b, model_b.get(), {"kettle plan", "hiring"}, {"kettle plan", "hiring"}},
      {cached_a, model_a.get(), {"", "kettle plan"}, {""}},
  };
  for (size_t s = 0; s < steps.size(); ++s) {
    const Step& step = steps[s];
    const auto vectors = step.encoder->encode(step.texts);
    EXPECT_EQ(step.inner->take_seen(), step.embedded) << "step " << s;
    ASSERT_EQ(vectors.size(), step.texts.size());
    for (size_t i = 0; i < vectors.size(); ++i)
      EXPECT_EQ(vectors[i], step.inner->vector_of(step.texts[i])) << "step " << s << " text " << i;
  }
  // Queries are never cached.
  EXPECT_EQ(cached_a->encode_one("kettle plan"), model_a->vector_of("kettle plan"));
}

TEST(VectorCache, BrokenCacheFileStillGivesEveryVector) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "a-folder");
  std::filesystem::path garbage = dir.path() / "garbage.sqlite";
  {
    std::FILE* f = std::fopen(garbage.c_str(), "wb");
    std::fputs("this is not a database, just some bytes that fill the header and more of it", f);
    std::fclose(f);
  }
  for (const auto& file : {dir.path() / "a-folder", garbage, dir.path() / "no" / "such" / "dir" / "v.sqlite"}) {
    auto model = std::make_shared<RecordingEncoder>("m");
    auto cached = with_vector_cache(model, file);
    for (int round = 0; round < 2; ++round) {
      const auto vectors = cached->encode({"alpha", "beta"});
      ASSERT_EQ(vectors.size(), 2u) << file;
      EXPECT_EQ(vectors[0], model->vector_of("alpha")) << file;
      EXPECT_EQ(vectors[1], model->vector_of("beta")) << file;
      // A damaged file is started afresh, so it serves the second round.
      const Texts embedded = file == garbage && round == 1 ? Texts{} : Texts{"alpha", "beta"};
      EXPECT_EQ(model->take_seen(), embedded) << file << " round " << round;
    }
  }
}

// Vectors no index asked for in two months are dropped; one asked for again is kept.
TEST(VectorCache, ForgetsVectorsNobodyAskedForInMonths) {
  testing::TempDir dir;
  const auto file = dir.path() / "v.sqlite";
  auto model = std::make_shared<RecordingEncoder>("m");
  auto cached = with_vector_cache(model, file);
  cached->encode({"kept", "forgotten", "fresh"});
  model->take_seen();
  // All three were last asked for 61 days ago.
  sqlite::Database::open(file.string())->exec("UPDATE vectors SET day = day - 61");
  EXPECT_EQ(cached->encode({"kept"})[0], model->vector_of("kept"));
  EXPECT_TRUE(model->take_seen().empty()) << "an old vector still answers";
  auto count = [&] {
    auto d = sqlite::Database::open(file.string());
    auto stmt = d->prepare("SELECT count(*) FROM vectors");
    stmt.step();
    return stmt.int64(0);
  };
  EXPECT_EQ(count(), 1) << "only the vector asked for again survives";
  cached->encode({"forgotten", "fresh"});
  EXPECT_EQ(model->take_seen(), (Texts{"forgotten", "fresh"}));
}

// A cache file of another layout (an older engine's) is started afresh.
TEST(VectorCache, FileOfAnotherLayoutIsStartedAfresh) {
  testing::TempDir dir;
  const auto file = dir.path() / "v.sqlite";
  {
    auto db = sqlite::Database::open(file.string());
    db->exec("CREATE TABLE vectors (model TEXT, digest TEXT, dim INTEGER, vec BLOB, PRIMARY KEY (model, digest))");
  }
  auto model = std::make_shared<RecordingEncoder>("m");
  auto cached = with_vector_cache(model, file);
  EXPECT_EQ(cached->encode({"a"})[0], model->vector_of("a"));
  EXPECT_EQ(cached->encode({"a"})[0], model->vector_of("a"));
  EXPECT_EQ(model->take_seen(), (Texts{"a"}));
}

TEST(VectorCache, ManyNewTextsReportProgress) {
  testing::TempDir dir;
  auto model = std::make_shared<RecordingEncoder>("m");
  std::vector<std::string> lines;
  auto cached = with_vector_cache(model, dir.path() / "v.sqlite", [&](const std::string& l) { lines.push_back(l); });
  Texts many;
  for (int i = 0; i < 600; ++i) many.push_back("entity " + std::to_string(i));
  cached->encode(many);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "embedding 600 of 600 texts with m (0 kept from earlier indexes)");
  EXPECT_EQ(lines.back(), "embedded 600 of 600 texts (100%)");
  lines.clear();
  many.push_back("one more");
  cached->encode(many);  // a few new texts embed without a word
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(model->take_seen().back(), "one more");
}

}  // namespace
}  // namespace zephol
