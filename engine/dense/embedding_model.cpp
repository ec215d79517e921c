/*
 * Loads a sentence encoder from a model folder and turns texts into vectors. Loading by name looks
 * up the source, fetches its files, then hands the folder to load_from_dir, which fills one Impl
 * with the tokenizer, the transformer and the resolved token limit. Encoding tokenizes texts in
 * order on the calling thread, groups them into batches, runs the batches on a few threads and
 * normalizes last. Impl is only read once loading is done, so concurrent encode calls share it
 * without a lock.
 */
#include "dense/embedding_model.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include "dense/model_store.h"
#include "dense/safetensors.h"
#include "dense/tokenizer.h"
#include "dense/transformer.h"
#include "util/error.h"
#include "util/fs.h"
#include "util/log.h"

namespace zephol::dense {
namespace {

// Bounds on one forward pass: enough rows for efficient matrix products, while the
// activations stay small (tokens x intermediate size floats).
constexpr size_t kBatchTexts = 32;
constexpr size_t kBatchTokens = 4096;

// A missing optional file yields a null json, so callers must test is_object() before looking up
// keys.
json read_json(const std::filesystem::path& path, bool required) {
  auto text = read_file(path);
  if (!text) {
    if (!required) return json();
    throw Error("model file " + path.string() + " is missing");
  }
  // With exceptions turned off, a parse failure comes back as a discarded value, which the next
  // check turns into an error naming the file.
  json value = json::parse(*text, nullptr, false);
  if (value.is_discarded() || !value.is_object())
    throw Error("model file " + path.string() + " is not a JSON object");
  return value;
}

}  // namespace

struct EmbeddingModel::Impl {
  std::string name;
  EncodingOptions options;
  // The resolved limit, at least 2 after loading. Use this rather than options.max_length, which
  // may be 0.
  int max_length = 0;
  std::unique_ptr<XlmrTokenizer> tokenizer;
  std::unique_ptr<Transformer> transformer;
};

EmbeddingModel::EmbeddingModel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
EmbeddingModel::~EmbeddingModel() = default;

std::unique_ptr<EmbeddingModel> EmbeddingModel::load(const std::string& model_name,
                                                     ProgressFn progress) {
  if (!progress) progress = [](const std::string& line) { log_line(line); };
  const ModelSource* source = find_model_source(model_name);
  if (!source)
    throw Error("unknown dense model '" + model_name + "' (known: " + kDefaultModel + ", " +
                kMaxRecallModel + ")");
  return load_model_from_source(*source, progress);
}

std::unique_ptr<EmbeddingModel> load_model_from_source(const ModelSource& source,
                                                       const ProgressFn& given_progress) {
  const ProgressFn progress =
      given_progress ? given_progress : [](const std::string& line) { log_line(line); };
  const std::string& model_name = source.repo;
  // A variable that is set but empty counts as not set.
  const bool offline = std::getenv("ZEPHOL_MODEL_DIR") && *std::getenv("ZEPHOL_MODEL_DIR");
  const auto folder = model_folder(source);
  fetch_model_files(source, folder, offline ? std::string() : model_hub_url(), progress);
  progress("loading model " + model_name);
  // No advice to delete the folder here: it belongs to the user's own setup, not to the download
  // cache.
  if (offline) return EmbeddingModel::load_from_dir(folder, model_name, source.options);
  try {
    return EmbeddingModel::load_from_dir(folder, model_name, source.options);
  } catch (const Error& e) {
    // Files in the cache were checked when they arrived; a failure now means they were
    // damaged since. Say how to get a fresh copy.
    throw Error(std::string(e.what()) + " (delete " + folder.string() +
                " to download the model again)");
  }
}

std::unique_ptr<EmbeddingModel> EmbeddingModel::load_from_dir(const std::filesystem::path& dir,
                                                              const std::string& name,
                                                              const EncodingOptions& options) {
  try {
    auto impl = std::make_unique<Impl>();
    impl->name = name;
    impl->options = options;
    const json config = read_json(dir / "config.json", true);
    TransformerConfig tc;
    try {
      tc = TransformerConfig::from_json(config);
    } catch (const Error& e) {
      throw Error((dir / "config.json").string() + ": " + e.what());
    }
    const json sbert = read_json(dir / "sentence_bert_config.json", false);
    // The config's limit is the ceiling. sentence_bert_config.json can only lower it, while a
    // positive options.max_length replaces that lowered value. With a ceiling of 512 and a file
    // value of 128 the result is 128; an option of 256 makes it 256, and an option of 1000 makes
    // it 512.
    int max_length = tc.max_tokens();
    if (sbert.is_object() && sbert.contains("max_seq_length") &&
        sbert["max_seq_length"].is_number_integer())
      max_length = std::min(max_length, sbert["max_seq_length"].get<int>());
    if (options.max_length > 0) max_length = std::min(tc.max_tokens(), options.max_length);
    if (max_length < 2) throw Error((dir / "config.json").string() + ": maximum length below 2");
    impl->max_length = max_length;

    impl->tokenizer = std::make_unique<XlmrTokenizer>(dir / "sentencepiece.bpe.model");
    // Token ids must stay inside the model's vocabulary. A tokenizer with fewer ids than the model
    // is accepted.
    if (impl->tokenizer->vocab_size() > tc.vocab_size)
      throw Error("the tokenizer's " + std::to_string(impl->tokenizer->vocab_size()) +
                  " ids exceed the model's vocabulary of " + std::to_string(tc.vocab_size));
    auto weights = std::make_shared<const SafetensorsFile>(dir / "model.safetensors");
    impl->transformer = std::make_unique<Transformer>(tc, std::move(weights));
    return std::unique_ptr<EmbeddingModel>(new EmbeddingModel(std::move(impl)));
  } catch (const Error& e) {
    // Both handlers throw Error, so load_model_from_source, which catches only Error, can add its
    // advice to failures of other types too.
    throw Error("cannot load dense model " + name + ": " + e.what());
  } catch (const std::exception& e) {
    throw Error("cannot load dense model " + name + ": " + e.what());
  }
}

const std::string& EmbeddingModel::name() const { return impl_->name; }
int EmbeddingModel::dimension() const { return impl_->transformer->config().hidden_size; }
int EmbeddingModel::max_length() const { return impl_->max_length; }

std::vector<int> EmbeddingModel::token_ids(const std::string& text, bool is_query) const {
  const std::string& prefix = is_query ? impl_->options.query_prefix : impl_->options.passage_prefix;
  // The prefix is part of the encoded text, so its tokens use up some of max_length.
  return impl_->tokenizer->encode(prefix + text, impl_->max_length);
}

static int encode_threads() {
  // Read once per process; later changes to the variable have no effect. Text that is not a number
  // gives 0 from atoi and falls through to the CPU count, where an unknown count of 0 is clamped
  // to 1.
  static const int threads = [] {
    if (const char* v = std::getenv("ZEPHOL_DENSE_THREADS")) {
      const int n = std::atoi(v);
      if (n >= 1) return std::min(n, 64);
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hw, 1u, 4u));
  }();
  return threads;
}

std::vector<std::vector<float>> EmbeddingModel::encode(const std::vector<std::string>& texts,
                                                       bool is_query) const {
  // Texts are cut into batches first; batches then run on up to encode_threads() threads,
  // each batch's vectors landing at its texts' places.
  std::vector<std::vector<std::vector<int>>> batches;
  std::vector<size_t> first_text;  // index of each batch's first text
  std::vector<std::vector<int>> batch;
  size_t tokens = 0;
  auto flush = [&](size_t next_text) {
    if (batch.empty()) return;
    // next_text is the index just past the batch. For 70 short texts the flushes come at 32, 64
    // and 70, giving first indexes 0, 32 and 64.
    first_text.push_back(next_text - batch.size());
    batches.push_back(std::move(batch));
    batch.clear();
    tokens = 0;
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    auto ids = token_ids(texts[i], is_query);
    // Flushes before adding the text that would break a bound. A single text longer than
    // kBatchTokens still gets a batch of its own, since an empty batch is never flushed.
    if (!batch.empty() && (batch.size() >= kBatchTexts || tokens + ids.size() > kBatchTokens)) flush(i);
    tokens += ids.size();
    batch.push_back(std::move(ids));
  }
  flush(texts.size());

  std::vector<std::vector<float>> out(texts.size());
  auto run = [&](size_t b) {
    auto vectors = impl_->transformer->embed(batches[b]);
    // Batches cover separate ranges of out, which already has its full size, so threads write
    // without a lock.
    for (size_t j = 0; j < vectors.size(); ++j) out[first_text[b] + j] = std::move(vectors[j]);
  };
  const size_t workers = std::min(batches.size(), static_cast<size_t>(encode_threads()));
  if (workers <= 1) {
    for (size_t b = 0; b < batches.size(); ++b) run(b);
  } else {
    std::atomic<size_t> next{0};
    std::mutex failure_mu;
    std::exception_ptr failure;
    auto work = [&] {
      // fetch_add hands each batch index to exactly one worker.
      for (size_t b; (b = next.fetch_add(1)) < batches.size();) {
        try {
          run(b);
        } catch (...) {
          // An exception leaving a thread would end the process, so the first one is kept and the
          // remaining batches still run.
          std::lock_guard<std::mutex> lock(failure_mu);
          if (!failure) failure = std::current_exception();
        }
      }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is itself a worker.
    for (size_t t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
    // Joining comes before reading failure: after it no thread can still write failure or out.
    for (auto& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
  }
  if (impl_->options.normalize) {
    // For example (3, 4) has a squared sum of 25, so it is scaled by 0.2 to (0.6, 0.8). An
    // all-zero vector stays zero instead of dividing by zero.
    for (auto& v : out) {
      double sq = 0;
      for (float x : v) sq += static_cast<double>(x) * x;
      // As the models' own pooling does: divide by max(norm, 1e-12).
      const float inv = static_cast<float>(1.0 / std::max(std::sqrt(sq), 1e-12));
      for (float& x : v) x *= inv;
    }
  }
  return out;
}

}  // namespace zephol::dense
