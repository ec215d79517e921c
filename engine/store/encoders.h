// Retrieval tokens and the two encoder interfaces that the pack store and the retriever
// accept. The concrete encoders (lexical, thesaurus, the model-backed dense encoder) live
// in retrieval/sparse.h and retrieval/semantic.h.
//
// An index must be built and queried with the same encoder: each encoder's `name` is what
// a pack records in its manifest. Encoders are immutable once built and must allow
// concurrent calls from several threads.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zephol {

// The text lower-cased, then its runs of ASCII letters and digits and its runs of Hangul
// syllables (U+AC00..U+D7A3), in order. Every other character separates tokens and is
// dropped, letters of other scripts included.
std::vector<std::string> tokenize(std::string_view text);

// Term → weight, every weight greater than 0, in order of first appearance.
using TermWeights = std::vector<std::pair<std::string, double>>;

// Turns a text into weighted terms, possibly expanded beyond the words of the text.
class SparseEncoder {
 public:
  virtual ~SparseEncoder() = default;
  virtual const std::string& name() const = 0;
  virtual TermWeights encode(std::string_view text) const = 0;
  // The postings of texts indexed together, one encoding per text in order. By default
  // each text's encode(); an encoder may weight terms by statistics over all the texts.
  virtual std::vector<TermWeights> encode_corpus(const std::vector<std::string>& texts) const {
    std::vector<TermWeights> out;
    out.reserve(texts.size());
    for (const std::string& text : texts) out.push_back(encode(text));
    return out;
  }
};

// Turns texts into real vectors of one fixed dimension.
class DenseEncoder {
 public:
  virtual ~DenseEncoder() = default;
  // The model name the encoder was built with.
  virtual const std::string& name() const = 0;
  // One vector per text, in order (texts being indexed).
  virtual std::vector<std::vector<float>> encode(const std::vector<std::string>& texts) const = 0;
  // One vector for one text (a search query).
  virtual std::vector<float> encode_one(const std::string& text) const = 0;
};

}  // namespace zephol
