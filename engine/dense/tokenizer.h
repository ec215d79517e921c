// The XLM-R tokenizer of the multilingual encoders: a sentencepiece model whose piece ids
// are shifted into the fairseq vocabulary (<s>=0, <pad>=1, </s>=2, <unk>=3, piece i -> i+1),
// each text wrapped as <s> pieces </s> and truncated to the model's maximum length.
// Immutable after construction; `encode` is thread-safe.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sentencepiece {
class SentencePieceProcessor;
}

namespace zephol::dense {

class XlmrTokenizer {
 public:
  static constexpr int kBos = 0;
  static constexpr int kPad = 1;
  static constexpr int kEos = 2;
  static constexpr int kUnk = 3;

  // Loads a sentencepiece model file; throws zephol::Error naming the file on failure.
  explicit XlmrTokenizer(const std::filesystem::path& model_file);
  ~XlmrTokenizer();
  XlmrTokenizer(const XlmrTokenizer&) = delete;
  XlmrTokenizer& operator=(const XlmrTokenizer&) = delete;

  // <s> ids </s>, at most `max_length` ids in all (at least 2).
  std::vector<int> encode(const std::string& text, int max_length) const;

  // Number of ids the tokenizer can produce (pieces + specials + <mask>).
  int vocab_size() const;

 private:
  std::unique_ptr<sentencepiece::SentencePieceProcessor> sp_;
};

}  // namespace zephol::dense
