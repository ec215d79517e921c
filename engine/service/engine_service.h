// The engine service: one-call entry points from the texts of a space's head documents
// (in layer order, so later documents win field conflicts) to a retriever, a persistent
// per-space index file, a routed recall answer, an exported pack or a pack's graph.
// Callers never deal with the parse → merge → index → retrieve order themselves.
//
// The service keeps no state; every call builds what it returns.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/graph_index.h"
#include "retrieval/retriever.h"
#include "store/pack.h"
#include "util/json.h"

namespace zephol {

// Parses the non-empty texts, merges them in order and indexes the result.
std::shared_ptr<const GraphIndex> index_from_contents(const std::vector<std::string>& texts);

// An in-memory retriever (backed by `pack` only when one is given).
std::shared_ptr<Retriever> retriever_from_contents(
    const std::vector<std::string>& texts, std::shared_ptr<ZepholPack> pack = nullptr,
    std::shared_ptr<const SparseEncoder> encoder = nullptr);

// A retriever backed by the index file at `path`. The file is reused when its manifest
// records this head commit id and the same encoder names; otherwise a new one is built in
// a temporary file beside it and renamed into place, so that a reader (in this or another
// process) only ever opens a complete index. Failures reach the caller.
std::shared_ptr<Retriever> open_or_build_index(
    const std::string& path, const std::vector<std::string>& texts, const std::string& head_sha,
    std::shared_ptr<const SparseEncoder> encoder = nullptr,
    std::shared_ptr<const DenseEncoder> dense_encoder = nullptr);
// The index file itself, reused or built the same way, for callers that need no retriever.
std::shared_ptr<ZepholPack> open_or_build_index_pack(
    const std::string& path, const std::vector<std::string>& texts, const std::string& head_sha,
    const std::shared_ptr<const SparseEncoder>& encoder,
    const std::shared_ptr<const DenseEncoder>& dense_encoder);

// Routes a free-text question to open items, conflicts, a why-chain or entry search and
// answers with the cards' text form.
std::string route_recall(const Retriever& retriever, std::string_view query);
std::string recall_text(const std::vector<std::string>& texts, std::string_view query);

// ----- Export redaction -------------------------------------------------------------------

// Field name → strictest tier ("masked" 1, "secret" 2) declared by ">>_visibility_<field>:"
// lines, at any indentation, over all the texts. Tiers of strictness 0 are not recorded.
std::map<std::string, int> collect_visibility_tiers(const std::vector<std::string>& texts);
// The text with visibility markers dropped, secret field lines dropped and masked values
// replaced by "•••"; unchanged byte for byte when `tiers` is empty.
std::string redact_text(const std::string& text, const std::map<std::string, int>& tiers);

// Redacts every text with the tiers of all of them together (a field marked secret in one
// document is secret in every document), then writes the merged graph and the redacted
// texts (shards "shard_<position>") into a new pack at `path`. Returns the pack's stats.
// The pack is closed in every case.
ojson export_pack(const std::vector<std::string>& texts, const std::string& path,
                  const ManifestEntries& manifest = {});

// ----- Reading packs received from others ---------------------------------------------------

struct PackGraph {
  ojson graph;
  ojson stats;
};
// The graph data of a pack and its statistics; the file is opened read-only and never
// created. Fails with SQLite's message for a file that is not a pack.
PackGraph pack_graph(const std::string& path);

// The manifest and source rows of a pack file, read-only, with bounded sizes.
struct PackContents {
  std::map<std::string, std::string> manifest;
  std::vector<std::pair<std::string, std::string>> sources;  // shard id, content; rowid order
};
inline constexpr size_t kMaxPackSourceRows = 20000;
inline constexpr size_t kMaxPackSourceBytes = 256u * 1024 * 1024;
inline constexpr size_t kMaxPackManifestRows = 1000;
PackContents read_pack_contents(const std::string& path);

// Layer of every entity type of the document (for materialising packs).
std::vector<std::pair<std::string, std::string>> layer_table(const ZMDDocument& doc);

}  // namespace zephol
