// The dense encoder backed by the engine's embedding-model runner (dense/), and the two
// model names it knows. Loading may take long the first time (download and load); callers
// run it on a background thread. A loaded encoder is immutable and thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "store/encoders.h"

namespace zephol {

// The standard model: small, multilingual, quick to download and load.
inline constexpr const char* DEFAULT_MODEL =
    "sentence-transformers/paraphrase-multilingual-MiniLM-L12-v2";
// The max-recall model, chosen by the "max" preference.
inline constexpr const char* MAX_RECALL_MODEL = "intfloat/multilingual-e5-large";

// Loads the named model and returns an encoder whose name() is the model name. Entity
// texts are encoded as passages and encode_one() encodes a search query. Fails with a
// zephol::Error saying that dense semantic search needs the optional semantic component
// and a downloaded model, followed by the runner's reason.
std::unique_ptr<DenseEncoder> load_dense(
    const std::string& model_name = DEFAULT_MODEL,
    std::function<void(const std::string&)> progress = {});

}  // namespace zephol
