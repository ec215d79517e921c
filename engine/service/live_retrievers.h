// The desktop's live retrievers: one per space, backed by the space's index file and
// held in the engine's head-commit cache (head_cache.h), so that a new commit (from the
// desktop, an AI tool or a sync) is seen at the next request. Also the semantic-model
// state that decides whether new indexes carry embeddings, and its background load.
//
// Thread-safe: shared by all bridge workers; building one space's index is serialised,
// and the model loads on a detached thread that only publishes a finished encoder.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "retrieval/retriever.h"

namespace zephol {

// Starts loading the preferred dense model in the background unless it is loading or
// loaded already, or ZEPHOL_SEMANTIC is "off" (the state then stays "off" and search
// stays lexical: for test runs that must not fetch or load a model).
void ensure_semantic();
bool semantic_switched_off();

struct SemanticStatus {
  std::string state;  // off, loading, ready, error
  std::optional<std::string> model;
  std::string preference;  // standard or max
  std::optional<std::string> error;
};

// The model's state; a failed load is reported once, with its message, before the next
// attempt starts (otherwise the retry would hide every failure behind "loading").
SemanticStatus semantic_status();

// Records the preferred model ("standard" or "max"; anything else fails with "mode must
// be 'standard' or 'max'"), drops every retriever and index file built with the old one
// and starts loading the new one.
void set_semantic_model(const std::string& mode);

// The space's current retriever (built or reused as needed). A space that does not exist
// fails with the open message; an index that cannot be built falls back to an in-memory
// retriever. A deleted space's retriever is forgotten.
std::shared_ptr<Retriever> live_retriever(const std::string& space_id);
void clear_live_retrievers();

// Where entity texts' vectors are kept across index rebuilds (retrieval/vector_cache.h):
// beside the index files, with an extension no index file has, so a model switch (which
// deletes the index files) keeps them; they are keyed by model name anyway.
std::filesystem::path vector_cache_file();

// Dense search for the AI tools' retrievers, which are rebuilt in the MCP process rather
// than kept by the desktop. Given only when it is cheap and fetches nothing: the tools'
// preference (the file `semantic_tools.txt` in the data root; "off" turns it off) and
// ZEPHOL_SEMANTIC allow it, the preferred model's files are already in the model cache
// (or ZEPHOL_MODEL_DIR), and the space's index file was built with that model (by the
// desktop, or an earlier call). The index is then reused for the current head or rebuilt
// from the kept vectors, so only texts changed since embed. The model loads once per
// process; its embedding table stays memory-mapped, shared by every process that maps it.
struct ToolsDense {
  std::shared_ptr<ZepholPack> pack;
  std::shared_ptr<const DenseEncoder> encoder;
};
std::optional<ToolsDense> tools_dense_search(const std::string& space_id,
                                             const std::vector<std::string>& texts,
                                             const std::string& head);
bool tools_semantic_allowed();

}  // namespace zephol
