// Entity texts' dense vectors kept across index rebuilds. A space's index is rebuilt
// whole at every new head commit; with a model that would mean embedding every entity
// again. The vector cache keeps each text's vector keyed by the model's name and the
// text's SHA-256, in one SQLite file beside the index files, so that a rebuild embeds
// only the texts that are new or changed (and spaces that share texts share vectors).
// Vectors that no index asked for in 60 days (texts edited away, deleted spaces) are
// dropped.
//
// `with_vector_cache` wraps an encoder: `encode` answers from the cache where it can,
// encodes the rest (reporting progress when there are many) and stores them; queries
// (`encode_one`) pass straight through. The wrapper has the wrapped encoder's name, so
// indexes built with or without it are interchangeable. A cache file that cannot be
// opened, read or written never fails an encode: the texts are then encoded afresh.
//
// Thread-safe: each encode opens its own connection; SQLite serialises writers, also
// across processes.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "store/encoders.h"

namespace zephol {

// Receives one progress line at a time while many texts are embedded.
using EmbedProgress = std::function<void(const std::string&)>;

// Below this many texts to embed, no progress is reported.
inline constexpr size_t kEmbedProgressFrom = 200;

std::shared_ptr<const DenseEncoder> with_vector_cache(std::shared_ptr<const DenseEncoder> encoder,
                                                      std::filesystem::path cache_file,
                                                      EmbedProgress progress = {});

}  // namespace zephol
