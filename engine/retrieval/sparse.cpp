/*
 * Turns tokens into weighted terms. Both encoders map each term to its index in the output, so a
 * repeat updates its entry in place and terms keep first-seen order. LexicalEncoder sums
 * occurrences, while ThesaurusEncoder keeps the greatest weight and adds synonyms from a table
 * built in its constructor.
 */
#include "retrieval/sparse.h"

#include <algorithm>

#include "util/error.h"
#include "util/text.h"

namespace zephol {
namespace {

// Raises the weight of `term` to at least `w`, appending the term when new.
void raise(TermWeights& out, std::unordered_map<std::string, size_t>& pos,
           const std::string& term, double w) {
  // out.size() is the slot the next emplace_back fills, so pos and out must grow together.
  auto [it, inserted] = pos.try_emplace(term, out.size());
  if (inserted) {
    out.emplace_back(term, w);
  } else {
    out[it->second].second = std::max(out[it->second].second, w);
  }
}

}  // namespace

TermWeights LexicalEncoder::encode(std::string_view text) const {
  TermWeights out;
  std::unordered_map<std::string, size_t> pos;
  for (std::string& token : tokenize(text)) {
    // The map copies the token as its key before the move below empties it. Tokens a, b, a give a
    // 2.0 and b 1.0.
    auto [it, inserted] = pos.try_emplace(token, out.size());
    if (inserted) {
      out.emplace_back(std::move(token), 1.0);
    } else {
      out[it->second].second += 1.0;
    }
  }
  return out;
}

ThesaurusEncoder::ThesaurusEncoder(const std::vector<std::vector<std::string>>& groups,
                                   double expansion)
    : expansion_(expansion) {
  for (const auto& group : groups) {
    std::vector<std::string> words;
    for (const std::string& w : group) words.push_back(lower_unicode(w));
    for (const std::string& w : words) {
      auto& syn = synonyms_[w];
      for (const std::string& other : words) {
        // Group {a, A, b} lowercases to a, a, b, and this check leaves just a → b and b → a.
        if (other != w && std::find(syn.begin(), syn.end(), other) == syn.end()) {
          syn.push_back(other);
        }
      }
    }
  }
}

TermWeights ThesaurusEncoder::encode(std::string_view text) const {
  TermWeights out;
  std::unordered_map<std::string, size_t> pos;
  for (const std::string& token : tokenize(text)) {
    raise(out, pos, token, 1.0);
    auto it = synonyms_.find(token);
    if (it == synonyms_.end()) continue;
    // With a and b as synonyms at 0.7, tokens a, b first put b at 0.7, then its own token raises
    // it to 1.0.
    for (const std::string& syn : it->second) raise(out, pos, syn, expansion_);
  }
  return out;
}

std::unique_ptr<SparseEncoder> load_splade(const std::string& model_dir) {
  (void)model_dir;
  // No ONNX runtime is linked into this build.
  throw Error(
      "the neural sparse encoder needs its optional runtime component (an ONNX runtime) and a "
      "downloaded model");
}

}  // namespace zephol
