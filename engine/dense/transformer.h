// The encoder forward pass of BERT-family models (BERT and XLM-RoBERTa layouts): token,
// position and token-type embeddings with layer norm, then post-norm transformer layers
// (multi-head self-attention, GELU feed-forward), then mean pooling over each text's
// tokens. Texts of a batch are packed back to back rather than padded: every row-wise
// step runs as one matrix product over the whole batch, and attention runs per text over
// its own tokens only, which is exactly what padding with an attention mask computes.
//
// Weights are immutable after construction; `embed` is thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "util/json.h"

namespace zephol::dense {

class SafetensorsFile;

struct TransformerConfig {
  std::string model_type = "bert";  // "bert" or "xlm-roberta"
  int vocab_size = 0;
  int hidden_size = 0;
  int num_layers = 0;
  int num_heads = 0;
  int intermediate_size = 0;
  int max_position_embeddings = 0;
  int type_vocab_size = 1;
  int pad_token_id = 1;
  float layer_norm_eps = 1e-12f;

  // Reads a model's config.json; throws zephol::Error on a missing or impossible value.
  static TransformerConfig from_json(const json& config);
  // First position id: XLM-R counts positions after its padding id, BERT from 0.
  int position_offset() const;
  // Longest input (in tokens) the position table allows.
  int max_tokens() const { return max_position_embeddings - position_offset(); }
};

class Transformer {
 public:
  struct Weights;

  // Loads and checks every tensor the config calls for; throws zephol::Error naming the
  // file and the tensor on any mismatch.
  Transformer(const TransformerConfig& config, std::shared_ptr<const SafetensorsFile> file);
  // Random weights of the given shape (normal, std 0.02), for benchmarks.
  static std::unique_ptr<Transformer> random(const TransformerConfig& config, unsigned seed);
  ~Transformer();
  Transformer(const Transformer&) = delete;
  Transformer& operator=(const Transformer&) = delete;

  const TransformerConfig& config() const { return config_; }

  // Mean-pooled final hidden states, one vector per id sequence, in order. Every
  // sequence must be non-empty, within max_tokens() and use ids below vocab_size.
  std::vector<std::vector<float>> embed(const std::vector<std::vector<int>>& batch) const;

 private:
  Transformer(const TransformerConfig& config, std::unique_ptr<Weights> weights);
  TransformerConfig config_;
  std::unique_ptr<Weights> w_;
};

}  // namespace zephol::dense
