// The dense embedding-model runner: turns texts into vectors with one of the known
// multilingual sentence encoders (BERT-family transformers with the XLM-R sentencepiece
// tokenizer and mean pooling), computed on the CPU.
//
// `load` finds the model's files (the folder named by ZEPHOL_MODEL_DIR, else the local
// model cache, downloading them from the model hub on first use), checks them and builds
// the model in memory. Loading may take long; it throws zephol::Error with a readable
// message on any failure (unknown model, missing or corrupt file, failed download) and
// never leaves a half-written file in the cache.
//
// A loaded model is immutable: `encode` may be called from several threads at once.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zephol::dense {

// The standard model: small, multilingual, quick to download and load.
inline constexpr const char* kDefaultModel =
    "sentence-transformers/paraphrase-multilingual-MiniLM-L12-v2";
// The max-recall model.
inline constexpr const char* kMaxRecallModel = "intfloat/multilingual-e5-large";

// Receives one human-readable progress line at a time (download and load steps).
using ProgressFn = std::function<void(const std::string&)>;

// How a model turns texts into vectors, beyond what its config.json says.
struct EncodingOptions {
  std::string query_prefix;    // prepended to query texts (e.g. "query: ")
  std::string passage_prefix;  // prepended to the texts being indexed
  bool normalize = false;      // scale every vector to unit length
  int max_length = 0;          // tokens per text incl. specials; 0 = from the model's files
};

// True for the model names `load` knows.
bool is_known_model(const std::string& model_name);

class EmbeddingModel {
 public:
  // Resolves, fetches when needed, verifies and loads a known model by name.
  static std::unique_ptr<EmbeddingModel> load(const std::string& model_name,
                                              ProgressFn progress = {});

  // Loads the model files already present in `dir` (config.json, model.safetensors,
  // sentencepiece.bpe.model, optionally sentence_bert_config.json). Nothing is fetched.
  static std::unique_ptr<EmbeddingModel> load_from_dir(const std::filesystem::path& dir,
                                                       const std::string& name,
                                                       const EncodingOptions& options);

  ~EmbeddingModel();
  EmbeddingModel(const EmbeddingModel&) = delete;
  EmbeddingModel& operator=(const EmbeddingModel&) = delete;

  const std::string& name() const;
  // Length of every vector `encode` returns.
  int dimension() const;
  // Tokens per text, specials included; longer texts are truncated.
  int max_length() const;

  // One vector per text, in order. `is_query` selects the query prefix instead of the
  // passage prefix for models that distinguish them. Texts are batched internally, and
  // batches run on up to ZEPHOL_DENSE_THREADS threads (default: the CPU count, at most 4).
  std::vector<std::vector<float>> encode(const std::vector<std::string>& texts,
                                         bool is_query = false) const;

  // The token ids the model sees for `text` (specials included, truncated), for tests.
  std::vector<int> token_ids(const std::string& text, bool is_query = false) const;

  struct Impl;

 private:
  explicit EmbeddingModel(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zephol::dense
