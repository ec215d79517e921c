#include "dense/embedding_model.h"

#include "util/error.h"

namespace zephol::dense {

struct EmbeddingModel::Impl {
  std::string name;
  int dimension = 0;
  int max_length = 0;
};

bool is_known_model(const std::string& model_name) {
  return model_name == kDefaultModel || model_name == kMaxRecallModel;
}

EmbeddingModel::EmbeddingModel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EmbeddingModel::~EmbeddingModel() = default;

std::unique_ptr<EmbeddingModel> EmbeddingModel::load(const std::string& model_name,
                                                     ProgressFn) {
  throw Error("the embedding model runner is not built yet: " + model_name);
}

std::unique_ptr<EmbeddingModel> EmbeddingModel::load_from_dir(const std::filesystem::path& dir,
                                                              const std::string&,
                                                              const EncodingOptions&) {
  throw Error("the embedding model runner is not built yet: " + dir.string());
}

const std::string& EmbeddingModel::name() const { return impl_->name; }
int EmbeddingModel::dimension() const { return impl_->dimension; }
int EmbeddingModel::max_length() const { return impl_->max_length; }

std::vector<std::vector<float>> EmbeddingModel::encode(const std::vector<std::string>&,
                                                       bool) const {
  return {};
}

std::vector<int> EmbeddingModel::token_ids(const std::string&, bool) const { return {}; }

}  // namespace zephol::dense
