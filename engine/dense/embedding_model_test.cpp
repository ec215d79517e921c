// The dense encoder against an independent numpy forward pass of tiny random models in
// both checkpoint layouts, plus batching, truncation and broken-file behaviour.
#include "dense/embedding_model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "dense/testdata/tiny_models.h"
#include "dense/transformer.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/json.h"
#include "util/process.h"

namespace zephol::dense {
namespace {

// Both layouts run with both prefixes. Ids are compared exactly, so a tokenizer slip shows up
// apart from an error in the forward pass, while vectors get a tolerance of 1e-4 because the
// reference computes in numpy and rounds differently.
TEST_F(TinyModels, TokensAndVectorsMatchTheReferenceForwardPass) {
  for (std::string variant : {"bert", "xlmr"}) {
    auto model = load(variant);
    const json& exp = (*expected_)[variant];
    EXPECT_EQ(model->max_length(), exp["max_length"].get<int>()) << variant;
    for (bool query : {false, true}) {
      const json& e = exp[query ? "query" : "passage"];
      const auto vectors = model->encode(texts(), query);
      // This has to stop the test, not just record a failure, because the loop below indexes
      // vectors by text number.
      ASSERT_EQ(vectors.size(), texts().size());
      for (size_t i = 0; i < texts().size(); ++i) {
        const std::string what = variant + (query ? " query " : " passage ") + "text #" + std::to_string(i);
        EXPECT_EQ(model->token_ids(texts()[i], query), e["ids"][i].get<std::vector<int>>()) << what;
        EXPECT_EQ(static_cast<int>(vectors[i].size()), model->dimension());
        expect_close(vectors[i], e["vectors"][i].get<std::vector<double>>(), 1e-4, what);
      }
    }
  }
}

// The two calls differ only in the query flag, so a difference between the vectors can come only
// from the prefix put before the same text.
TEST_F(TinyModels, NormalisedModelGivesUnitVectorsAndPrefixesChangeThem) {
  auto model = load("xlmr");
  auto passage = model->encode({"project decision"}, false)[0];
  auto query = model->encode({"project decision"}, true)[0];
  // The sum of squares is compared without a square root, since a unit vector has squared length 1
  // as well.
  double norm = 0, diff = 0;
  for (size_t i = 0; i < passage.size(); ++i) {
    norm += passage[i] * passage[i];
    diff += std::abs(passage[i] - query[i]);
  }
  EXPECT_NEAR(norm, 1.0, 1e-5);
  EXPECT_GT(diff, 1e-3);
}

// A text's vector must not depend on its neighbours in a batch, and results must come back in
// input order however the texts are grouped inside. Texts of different lengths make a leak from
// padding visible.
TEST_F(TinyModels, BatchedEncodingEqualsOneByOne) {
  auto model = load("bert");
  // More texts than one internal batch, of very different lengths, in mixed order.
  std::vector<std::string> many;
  // Stepping by 7 mixes the order: with ten texts, i = 0, 1, 2, 3 would pick 0, 7, 4, 1. Odd
  // positions get an extra word, so repeats of a text also differ in length.
  for (int i = 0; i < 75; ++i) many.push_back(texts()[static_cast<size_t>(i * 7) % texts().size()] + (i % 2 ? " plan" : ""));
  // The bytes 0xff and 0xfe never occur in UTF-8, and 0xc3 at the end is a lead byte without its
  // continuation. Such input must still give a vector, the same in a batch as alone.
  many.push_back("\xff\xfe broken UTF-8 \xc3");
  const auto together = model->encode(many);
  ASSERT_EQ(together.size(), many.size());
  for (size_t i = 0; i < many.size(); ++i) {
    const auto alone = model->encode({many[i]})[0];
    for (size_t j = 0; j < alone.size(); ++j)
      ASSERT_NEAR(together[i][j], alone[j], 1e-5) << "text " << i;
  }
  // An empty list is valid input and gives an empty result, not an error.
  EXPECT_TRUE(model->encode({}).empty());
}

TEST_F(TinyModels, LongTextIsTruncatedToTheMaximumLength) {
  auto model = load("bert");
  std::string long_text;
  // The 600 words are meant to go well past the model's limit, which the length check below
  // confirms.
  for (int i = 0; i < 200; ++i) long_text += "memory space project ";
  const auto ids = model->token_ids(long_text);
  ASSERT_EQ(static_cast<int>(ids.size()), model->max_length());
  // In the XLM-R vocabulary, 0 opens a sequence and 2 closes it. The cut must therefore drop text
  // tokens and keep the closing marker in the last place, inside the maximum length.
  EXPECT_EQ(ids.front(), 0);
  EXPECT_EQ(ids.back(), 2);
  // Whatever follows the cut does not change the vector.
  const auto a = model->encode({long_text})[0];
  const auto b = model->encode({long_text + " entirely different ending 가격"})[0];
  // Exact equality is right here: after the cut both texts give the same ids, so the same
  // arithmetic runs on the same numbers.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]);
}

TEST_F(TinyModels, EncodesFromSeveralThreadsAtOnce) {
  auto model = load("xlmr");
  // The expected vectors are computed before a thread starts, so they come from a run without
  // concurrency. Four threads of five rounds then make 20 encodings to compare with them.
  const auto want = model->encode(texts());
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 5; ++round)
        if (model->encode(texts()) != want) ++mismatches;
    });
  // Joining comes before the counter is read and before the captured locals go out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// Each case breaks one file of a good model; loading must fail with a message naming
// the problem, never crash or load garbage.
TEST_F(TinyModels, BrokenModelFilesGiveClearErrors) {
  // One way to damage a model folder, with the part of the error message that must name the
  // damage.
  struct Case {
    std::string name;
    std::function<void(const stdfs::path&)> breakit;
    std::string message;
  };
  auto overwrite = [](const stdfs::path& p, size_t at, const std::string& bytes) {
    // Opening for both reading and writing keeps the existing content, so only the bytes at the
    // given offset change. Opening for output alone would empty the file.
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  auto set_config = [](const stdfs::path& d, const std::string& key, const json& value) {
    json c = json::parse(*read_file(d / "config.json"));
    // A null value removes the key, so one helper makes both missing and wrong settings.
    if (value.is_null()) c.erase(key); else c[key] = value;
    write_file_atomic(d / "config.json", c.dump());
  };
  // A safetensors file starts with an eight-byte header length, followed by a JSON header. Eight
  // 0xff bytes at offset 0 thus claim a header of 2^64 - 1 bytes, and garbage at offset 8 hits the
  // JSON itself. The config cases contradict intact weights: asking for 7 layers fails at layer 2,
  // the first one absent after 0 and 1, and an intermediate size of 80 makes the loader expect an
  // [80, 32] matrix.
  const std::vector<Case> cases = {
      {"weights missing", [](auto& d) { stdfs::remove(d / "model.safetensors"); }, "cannot open"},
      {"weights empty", [](auto& d) { stdfs::resize_file(d / "model.safetensors", 0); }, "too short"},
      {"weights truncated",
       [](auto& d) { stdfs::resize_file(d / "model.safetensors", stdfs::file_size(d / "model.safetensors") / 2); },
       "outside the file"},
      {"header length absurd", [&](auto& d) { overwrite(d / "model.safetensors", 0, std::string(8, '\xff')); },
       "corrupt header"},
      {"header garbage", [&](auto& d) { overwrite(d / "model.safetensors", 8, "#!garbage"); }, "corrupt header"},
      {"tokenizer missing", [](auto& d) { stdfs::remove(d / "sentencepiece.bpe.model"); }, "cannot read"},
      {"tokenizer garbage", [](auto& d) { write_file_atomic(d / "sentencepiece.bpe.model", "not a model"); },
       "is corrupt"},
      {"config missing", [](auto& d) { stdfs::remove(d / "config.json"); }, "config.json is missing"},
      {"config not json", [](auto& d) { write_file_atomic(d / "config.json", "{hidden_size: 32"); },
       "not a JSON object"},
      {"config lacks a size", [&](auto& d) { set_config(d, "hidden_size", nullptr); }, "'hidden_size' is missing"},
      {"config has more layers than the weights", [&](auto& d) { set_config(d, "num_hidden_layers", 7); },
       "encoder.layer.2.attention.self.query.weight is missing"},
      {"weights narrower than the config", [&](auto& d) { set_config(d, "intermediate_size", 80); },
       "expected [80, 32]"},
      {"vocabulary smaller than the tokenizer", [&](auto& d) { set_config(d, "vocab_size", 50); },
       "exceed the model's vocabulary"},
      {"unsupported activation", [&](auto& d) { set_config(d, "hidden_act", "relu"); }, "unsupported activation"},
  };
  for (const auto& c : cases) {
    // A fresh copy per case keeps the damage of one case from hiding that of the next.
    testing::TempDir tmp;
    const auto d = copy_of("bert", tmp.path() / "m");
    c.breakit(d);
    try {
      EmbeddingModel::load_from_dir(d, "tiny-bert", {});
      // Reached only when loading did not throw. It records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const Error& e) {
      const std::string msg = e.what();
      // Two things are required of the message: the model name passed in, and the specific
      // problem.
      EXPECT_NE(msg.find("cannot load dense model tiny-bert"), std::string::npos) << c.name << ": " << msg;
      EXPECT_NE(msg.find(c.message), std::string::npos) << c.name << ": " << msg;
    }
  }
}

// The standard model (paraphrase-multilingual-MiniLM-L12-v2) is a BERT model with an
// XLM-R tokenizer: its config names the XLM-R tokenizer class but model_type "bert" and
// pad_token_id 0, so it must run through the BERT path with plain position ids 0, 1, ...
// (not XLM-R's positions after the padding id).
TEST_F(TinyModels, MiniLmConfigRunsTheBertPathWithPlainPositionIds) {
  // No sizes appear among these keys, so they can be laid over the tiny model's config further
  // down without contradicting its weights.
  const json minilm_keys = {{"architectures", {"BertModel"}},
                            {"tokenizer_class", "XLMRobertaTokenizer"},
                            {"position_embedding_type", "absolute"},
                            {"attention_probs_dropout_prob", 0.1},
                            {"hidden_dropout_prob", 0.1},
                            {"initializer_range", 0.02},
                            {"gradient_checkpointing", false},
                            {"use_cache", true},
                            {"transformers_version", "4.7.0"},
                            {"model_type", "bert"},
                            {"pad_token_id", 0}};
  // The real config's sizes.
  json full = minilm_keys;
  full.update({{"hidden_act", "gelu"}, {"hidden_size", 384}, {"intermediate_size", 1536},
               {"layer_norm_eps", 1e-12}, {"max_position_embeddings", 512},
               {"num_attention_heads", 12}, {"num_hidden_layers", 12}, {"type_vocab_size", 2},
               {"vocab_size", 250037}});
  TransformerConfig c = TransformerConfig::from_json(full);
  EXPECT_EQ(c.model_type, "bert");
  // With an offset of 0 the first token uses position 0, and the full 512 position embeddings are
  // available for tokens.
  EXPECT_EQ(c.position_offset(), 0);
  EXPECT_EQ(c.max_tokens(), 512);

  // A small model with the same keys gives the reference forward pass's vectors, which
  // count positions from 0.
  testing::TempDir tmp;
  const auto d = copy_of("bert", tmp.path() / "minilm");
  json config = json::parse(*read_file(d / "config.json"));
  // The update replaces or adds the listed keys and keeps the tiny model's own sizes.
  config.update(minilm_keys);
  write_file_atomic(d / "config.json", config.dump(2));
  auto model = EmbeddingModel::load_from_dir(d, kDefaultModel, {});
  const json& exp = (*expected_)["bert"]["passage"];
  const auto vectors = model->encode(texts());
  for (size_t i = 0; i < texts().size(); ++i)
    expect_close(vectors[i], exp["vectors"][i].get<std::vector<double>>(), 1e-4,
                 "MiniLM layout text #" + std::to_string(i));
}

// With ZEPHOL_MODEL_DIR a known model name loads from that folder (nested by repository
// name or flat) and nothing is fetched; a folder without the files fails clearly.
TEST_F(TinyModels, LoadByNameFromTheOfflineModelFolder) {
  testing::TempDir tmp;
  // The nested layout repeats the repository name as folders, which is the first place
  // model_folder looks for config.json.
  copy_of("bert", tmp.path() / "sentence-transformers" / "paraphrase-multilingual-MiniLM-L12-v2");
  copy_of("xlmr", tmp.path() / "flat");
  ::setenv("ZEPHOL_MODEL_HUB_URL", "http://127.0.0.1:9", 1);  // would fail if contacted

  ::setenv("ZEPHOL_MODEL_DIR", tmp.path().c_str(), 1);
  auto minilm = EmbeddingModel::load(kDefaultModel, [](const std::string&) {});
  EXPECT_EQ(minilm->name(), kDefaultModel);
  // Same weights and same options must give identical vectors, so no tolerance is used.
  EXPECT_EQ(minilm->encode({"Hello world"})[0],
            load("bert")->encode({"Hello world"})[0]);

  ::setenv("ZEPHOL_MODEL_DIR", (tmp.path() / "flat").c_str(), 1);
  // This folder has no subfolder named after the e5 repository, so the lookup falls back to the
  // folder itself.
  auto e5 = EmbeddingModel::load(kMaxRecallModel, [](const std::string&) {});
  // The e5 model takes its prefixes and normalisation from the known model's settings.
  expect_close(e5->encode({texts()[0]}, true)[0],
               (*expected_)["xlmr"]["query"]["vectors"][0].get<std::vector<double>>(), 1e-4, "e5 query");

  ::setenv("ZEPHOL_MODEL_DIR", (tmp.path() / "empty").c_str(), 1);
  // The folder named here was never created. It counts as lacking the required files, and the
  // message names config.json because that comes first in the model's list.
  try {
    EmbeddingModel::load(kDefaultModel, [](const std::string&) {});
    ADD_FAILURE() << "loaded from an empty folder";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("does not hold config.json"), std::string::npos) << e.what();
  }
  EXPECT_THROW(EmbeddingModel::load("someone/unknown-model", [](const std::string&) {}), Error);
  ::unsetenv("ZEPHOL_MODEL_DIR");
  ::unsetenv("ZEPHOL_MODEL_HUB_URL");
}

}  // namespace
}  // namespace zephol::dense
