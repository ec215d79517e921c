// WordEncoder: the engine's own sparse encoder. It needs no model, so every space index
// gets it: words of every script, case-folded and without accents ("Café" meets "cafe"),
// Snowball-stemmed where the script names the language (English for Latin letters, its
// irregular verbs first taken to their base form), Hangul
// words also without their particles and as syllable bigrams, Han and Kana as bigrams,
// stop words left out. Index-side weights are bm25 (saturated term frequency, length
// normalisation, inverse document frequency over the texts indexed together; a term in
// more than half of many texts is left out); query-side
// weights are 1.0 per distinct term, so a posting sum is the bm25 score of the query.
//
// Immutable; thread-safe. Any change to the terms it produces must change its name, so
// that every index built with the old terms is rebuilt.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/encoders.h"

namespace zephol {

class WordEncoder final : public SparseEncoder {
 public:
  static constexpr const char* kName = "words-v2";  // bump when terms or weights change
  static constexpr double kK1 = 1.2;
  static constexpr double kB = 0.75;
  // Index-side weights are bm25 in hundredths, rounded to whole numbers (at least 1): a
  // pack stores a whole REAL in one or two bytes instead of eight.
  static constexpr double kWeightScale = 100;
  // From this many texts on, a term found in more than half of them gets no postings.
  static constexpr size_t kPruneMinTexts = 64;

  const std::string& name() const override { return name_; }
  // Query side: each distinct term 1.0, in order of first appearance.
  TermWeights encode(std::string_view text) const override;
  // Index side: bm25 weights, the statistics taken over `texts`.
  std::vector<TermWeights> encode_corpus(const std::vector<std::string>& texts) const override;

  // The terms of a text in order, repeats kept.
  static std::vector<std::string> terms(std::string_view text);

 private:
  std::string name_ = kName;
};

// The encoder every space index of the engine is built and searched with.
std::shared_ptr<const SparseEncoder> engine_sparse_encoder();

}  // namespace zephol
