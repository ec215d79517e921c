#include "retrieval/word_encoder.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "retrieval/snowball.h"
#include "retrieval/word_lists.h"
#include "util/text.h"

namespace zephol {
namespace {

// Longer runs are not words (hashes, encoded data): they would only grow the index.
constexpr size_t kMaxWordLength = 48;

enum class Script { kOther, kHangul, kHan, kKana };

Script script_of(char32_t cp) {
  if ((cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x1100 && cp <= 0x11FF) ||
      (cp >= 0x3130 && cp <= 0x318F))
    return Script::kHangul;
  if ((cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
      (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x2FA1F) || cp == 0x3005)
    return Script::kHan;
  if ((cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x31F0 && cp <= 0x31FF)) return Script::kKana;
  return Script::kOther;
}

// The Snowball language a word's letters name, or null. Latin letters are taken as
// English: the one language of that script the engine can tell without guessing.
const char* stem_language(std::u32string_view word) {
  for (char32_t cp : word) {
    if (cp < 0x80) {
      if ((cp >= 'a' && cp <= 'z')) return "english";
      continue;  // digits say nothing
    }
    if (cp <= 0x24F || (cp >= 0x1E00 && cp <= 0x1EFF)) return "english";
    if ((cp >= 0x370 && cp <= 0x3FF) || (cp >= 0x1F00 && cp <= 0x1FFF)) return "greek";
    if (cp >= 0x400 && cp <= 0x4FF) return "russian";
    if (cp >= 0x530 && cp <= 0x58F) return "armenian";
    if (cp >= 0x600 && cp <= 0x6FF) return "arabic";
    if (cp >= 0xB80 && cp <= 0xBFF) return "tamil";
    return nullptr;
  }
  return nullptr;
}

bool has_digit(std::u32string_view word) {
  for (char32_t cp : word)
    if (cp >= '0' && cp <= '9') return true;
  return false;
}

std::string utf8_of(std::u32string_view cps) {
  std::string out;
  for (char32_t cp : cps) append_utf8(out, cp);
  return out;
}

void add_bigrams(std::u32string_view run, std::vector<std::string>& out) {
  if (run.size() == 1) {
    out.push_back(utf8_of(run));
    return;
  }
  for (size_t i = 0; i + 1 < run.size(); ++i) out.push_back(utf8_of(run.substr(i, 2)));
}

void add_word(std::u32string_view run, std::vector<std::string>& out) {
  if (run.size() > kMaxWordLength) return;
  std::string word = utf8_of(run);
  if (is_english_stop_word(word)) return;
  const char* language = has_digit(run) ? nullptr : stem_language(run);
  if (!language) {
    out.push_back(std::move(word));
    return;
  }
  if (language == std::string_view("english")) {
    if (std::string_view base = english_irregular_base(word); !base.empty()) word = base;
  }
  out.push_back(snowball_stem(language, word));
}

// A Hangul word: whole, without its particle, and as syllable bigrams of the bare word,
// so that 가격정책은 meets 가격정책 and 정책.
void add_hangul(std::u32string_view run, std::vector<std::string>& out) {
  if (run.size() > kMaxWordLength) return;
  std::string word = utf8_of(run);
  const size_t suffix = korean_suffix_length(word);
  std::string bare = word.substr(0, word.size() - suffix);
  if (is_korean_stop_word(word) || is_korean_stop_word(bare)) return;
  out.push_back(word);
  if (suffix) out.push_back(bare);
  if (run.size() > 1) add_bigrams(run.substr(0, run.size() - suffix / 3), out);
}

}  // namespace

std::vector<std::string> WordEncoder::terms(std::string_view text) {
  std::vector<std::string> out;
  const std::u32string folded = fold_for_search(text);
  const std::u32string_view s = folded;
  size_t i = 0;
  while (i < s.size()) {
    if (!is_word_code_point(s[i])) {
      ++i;
      continue;
    }
    // One run of word characters of one script class.
    const Script script = script_of(s[i]);
    size_t j = i + 1;
    while (j < s.size() && is_word_code_point(s[j]) && script_of(s[j]) == script) ++j;
    const std::u32string_view run = s.substr(i, j - i);
    switch (script) {
      case Script::kHangul: add_hangul(run, out); break;
      case Script::kHan:
      case Script::kKana: add_bigrams(run, out); break;
      case Script::kOther: add_word(run, out); break;
    }
    i = j;
  }
  return out;
}

TermWeights WordEncoder::encode(std::string_view text) const {
  TermWeights out;
  std::unordered_map<std::string, bool> seen;
  for (std::string& term : terms(text)) {
    if (seen.emplace(term, true).second) out.emplace_back(std::move(term), 1.0);
  }
  return out;
}

std::vector<TermWeights> WordEncoder::encode_corpus(const std::vector<std::string>& texts) const {
  // Term counts of every text, then the corpus statistics, then bm25 per posting.
  std::vector<TermWeights> counts(texts.size());
  std::vector<size_t> lengths(texts.size());
  std::unordered_map<std::string, size_t> df;
  size_t total = 0;
  for (size_t d = 0; d < texts.size(); ++d) {
    std::unordered_map<std::string, size_t> pos;
    std::vector<std::string> ts = terms(texts[d]);
    lengths[d] = ts.size();
    total += ts.size();
    for (std::string& t : ts) {
      auto [it, inserted] = pos.try_emplace(t, counts[d].size());
      if (inserted) {
        ++df[t];
        counts[d].emplace_back(std::move(t), 1.0);
      } else {
        counts[d][it->second].second += 1.0;
      }
    }
  }
  const double n = static_cast<double>(texts.size());
  const double avgdl = texts.empty() || total == 0 ? 1.0 : static_cast<double>(total) / n;
  // A term in more than half of many texts hardly tells them apart (its idf is below
  // ln 2): it gets no postings, which keeps the index small; full text still matches it.
  const bool prune = texts.size() >= kPruneMinTexts;
  for (size_t d = 0; d < texts.size(); ++d) {
    const double norm = kK1 * (1 - kB + kB * static_cast<double>(lengths[d]) / avgdl);
    if (prune) {
      std::erase_if(counts[d], [&](const auto& tw) { return 2 * df[tw.first] > texts.size(); });
    }
    for (auto& [term, weight] : counts[d]) {
      const double f = static_cast<double>(df[term]);
      const double idf = std::log(1.0 + (n - f + 0.5) / (f + 0.5));  // always > 0
      const double bm25 = idf * weight * (kK1 + 1) / (weight + norm);
      weight = std::max(1.0, std::round(bm25 * kWeightScale));
    }
  }
  return counts;
}

std::shared_ptr<const SparseEncoder> engine_sparse_encoder() {
  static const auto encoder = std::make_shared<const WordEncoder>();
  return encoder;
}

}  // namespace zephol
