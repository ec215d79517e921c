/*
 * Adapts a dense::EmbeddingModel to the DenseEncoder interface. load_dense() gets the model first
 * and builds the adapter only around a non-null one, so encode() and encode_one() dereference it
 * unchecked. A std::exception from the runner and a null result both reach the caller as Error.
 */
#include "retrieval/semantic.h"

#include "dense/embedding_model.h"
#include "util/error.h"

namespace zephol {
namespace {

class ModelDenseEncoder final : public DenseEncoder {
 public:
  ModelDenseEncoder(std::string name, std::unique_ptr<dense::EmbeddingModel> model)
      : name_(std::move(name)), model_(std::move(model)) {}

  const std::string& name() const override { return name_; }

  std::vector<std::vector<float>> encode(const std::vector<std::string>& texts) const override {
    return model_->encode(texts, /*is_query=*/false);
  }

  std::vector<float> encode_one(const std::string& text) const override {
    auto vectors = model_->encode({text}, /*is_query=*/true);
    // One text goes in, so the first vector is the whole answer. An empty batch becomes an empty
    // vector, because front() on an empty container is undefined.
    return vectors.empty() ? std::vector<float>{} : std::move(vectors.front());
  }

 private:
  std::string name_;
  std::unique_ptr<dense::EmbeddingModel> model_;
};

}  // namespace

std::unique_ptr<DenseEncoder> load_dense(const std::string& model_name,
                                         std::function<void(const std::string&)> progress) {
  std::unique_ptr<dense::EmbeddingModel> model;
  try {
    model = dense::EmbeddingModel::load(model_name, std::move(progress));
  } catch (const std::exception& e) {
    throw Error(
        "dense semantic search needs the optional semantic component and a downloaded model: " +
        std::string(e.what()));
  }
  if (!model) {
    throw Error(
        "dense semantic search needs the optional semantic component and a downloaded model");
  }
  return std::make_unique<ModelDenseEncoder>(model_name, std::move(model));
}

}  // namespace zephol
