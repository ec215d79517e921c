#include "dense/tokenizer.h"

#include <sentencepiece_processor.h>

#include "util/error.h"
#include "util/fs.h"

namespace zephol::dense {

XlmrTokenizer::XlmrTokenizer(const std::filesystem::path& model_file)
    : sp_(std::make_unique<sentencepiece::SentencePieceProcessor>()) {
  auto bytes = read_file(model_file);
  if (!bytes) throw Error("tokenizer model " + model_file.string() + ": cannot read the file");
  auto status = sp_->LoadFromSerializedProto(*bytes);
  if (!status.ok())
    throw Error("tokenizer model " + model_file.string() + " is corrupt: " + status.ToString());
}

XlmrTokenizer::~XlmrTokenizer() = default;

std::vector<int> XlmrTokenizer::encode(const std::string& text, int max_length) const {
  std::vector<int> pieces;
  // Encoding fails only on an unusable model, which the constructor rules out; treat a
  // failure as an empty text rather than guessing.
  if (!sp_->Encode(text, &pieces).ok()) pieces.clear();
  const size_t room = static_cast<size_t>(std::max(max_length, 2) - 2);
  if (pieces.size() > room) pieces.resize(room);
  std::vector<int> ids;
  ids.reserve(pieces.size() + 2);
  ids.push_back(kBos);
  for (int p : pieces) ids.push_back(p == sp_->unk_id() ? kUnk : p + 1);
  ids.push_back(kEos);
  return ids;
}

int XlmrTokenizer::vocab_size() const { return sp_->GetPieceSize() + 2; }

}  // namespace zephol::dense
