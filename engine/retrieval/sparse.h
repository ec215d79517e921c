// Sparse encoders: a text becomes weighted terms that a pack stores as postings and
// matches term by term. None needs a model. Immutable after construction; thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/encoders.h"

namespace zephol {

// Each token of the text weighted by its number of occurrences; adds no other term.
class LexicalEncoder final : public SparseEncoder {
 public:
  const std::string& name() const override { return name_; }
  TermWeights encode(std::string_view text) const override;

 private:
  std::string name_ = "lexical";
};

// Each token weighted 1.0, each synonym of a token `expansion` (a term reached in several
// ways keeps its greatest weight). Synonyms are single words: a group member holding a
// space never matches a token.
class ThesaurusEncoder final : public SparseEncoder {
 public:
  static constexpr double kExpansionWeight = 0.7;

  explicit ThesaurusEncoder(const std::vector<std::vector<std::string>>& groups,
                            double expansion = kExpansionWeight);
  const std::string& name() const override { return name_; }
  TermWeights encode(std::string_view text) const override;

 private:
  std::string name_ = "thesaurus";
  double expansion_;
  // word → its synonyms (the other members of every group it belongs to), in group order
  std::unordered_map<std::string, std::vector<std::string>> synonyms_;
};

// Reserved for a neural sparse encoder running an ONNX model. Always fails with a
// zephol::Error saying what it would need.
std::unique_ptr<SparseEncoder> load_splade(const std::string& model_dir = "");

}  // namespace zephol
