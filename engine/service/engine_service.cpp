/*
 * Turns ZMD texts into something that can be searched, exported or read back. Texts are parsed and
 * merged into one document, which either becomes an in-memory index or is materialized into a pack
 * file that later calls reuse while its manifest still matches the head commit and the encoders.
 * Recall picks a route from the query and renders the resulting cards as text. Export redacts the
 * texts before anything is written, and the two pack readers open their file through the untrusted
 * variant of open. The pack paths that build or export hold a scope guard, so the pack is closed
 * on failure too.
 */
#include "service/engine_service.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>

#include "store/sqlite.h"
#include "util/error.h"
#include "util/text.h"
#include "zmd/graph.h"
#include "zmd/ontology.h"
#include "zmd/parser.h"

namespace zephol {

namespace {

// Empty texts are skipped before parsing, so a missing source adds no document to the merge; the
// order of the others is kept.
ZMDDocument merged_from(const std::vector<std::string>& texts) {
  std::vector<ZMDDocument> docs;
  docs.reserve(texts.size());
  for (const std::string& text : texts) {
    if (!text.empty()) docs.push_back(parse_zmd(text));
  }
  return merge_documents(std::move(docs));
}

std::string layer_fn(std::string_view type) { return std::string(default_layer_of(type)); }

// Closes the pack when the scope ends, also on failure.
struct PackCloser {
  // Not owned: the guard must be declared after the pointer that owns the pack, so that it is
  // destroyed first and closes a pack that still exists.
  ZepholPack* pack;
  ~PackCloser() {
    if (pack) pack->close();
  }
};

// No encoder matches only a pack that records no name. A pack built with "words-v2" is therefore
// stale both for a caller without an encoder and for one whose encoder has another name.
bool same_name(const std::optional<std::string>& stored, const std::shared_ptr<const void>& enc,
               const std::string& wanted) {
  if (!enc) return !stored.has_value();
  return stored && *stored == wanted;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> layer_table(const ZMDDocument& doc) {
  std::vector<std::pair<std::string, std::string>> out;
  std::set<std::string> seen;
  // Each entity type is listed once, at its first appearance: types A, B, A give two rows, A then
  // B.
  for (const auto& [name, entity] : doc.entities) {
    if (seen.insert(entity.type).second) out.emplace_back(entity.type, layer_fn(entity.type));
  }
  return out;
}

std::shared_ptr<const GraphIndex> index_from_contents(const std::vector<std::string>& texts) {
  return std::make_shared<const GraphIndex>(merged_from(texts));
}

std::shared_ptr<Retriever> retriever_from_contents(const std::vector<std::string>& texts,
                                                   std::shared_ptr<ZepholPack> pack,
                                                   std::shared_ptr<const SparseEncoder> encoder) {
  return std::make_shared<Retriever>(index_from_contents(texts), std::move(pack), layer_fn,
                                     std::move(encoder));
}

std::shared_ptr<ZepholPack> open_or_build_index_pack(
    const std::string& path, const std::vector<std::string>& texts, const std::string& head_sha,
    const std::shared_ptr<const SparseEncoder>& encoder,
    const std::shared_ptr<const DenseEncoder>& dense_encoder) {
  namespace fs = std::filesystem;
  const std::string sparse_name = encoder ? encoder->name() : "";
  const std::string dense_name = dense_encoder ? dense_encoder->name() : "";

  std::error_code ec;
  // With the error code overload a failed check counts as "not there" and leads to a build instead
  // of an exception.
  if (fs::exists(path, ec)) {
    std::shared_ptr<ZepholPack> pack;
    try {
      pack = ZepholPack::open(path);
      // All three must agree: the same commit indexed with another encoder holds weights or
      // vectors that the new encoder's queries cannot be compared with.
      bool fresh = pack->manifest_get("head_sha").value_or("") == head_sha &&
                   same_name(pack->manifest_get("sparse_model"), encoder, sparse_name) &&
                   same_name(pack->manifest_get("dense_model"), dense_encoder, dense_name);
      if (fresh) return pack;
    } catch (const Error&) {
      // A damaged or half-written file is rebuilt below.
    }
    // Reached with an open pack when it is stale or when reading its manifest threw; it is
    // released before its path is replaced.
    if (pack) pack->close();
  }

  // Build beside the target and rename into place: the rename is atomic, so another
  // worker or engine process opening the path sees the old file or the new one, whole.
  static std::atomic<uint64_t> counter{0};
  // The process id separates processes and the counter separates threads within one, so two
  // builders of the same path never write to the same temporary file. Sharing the target's
  // directory keeps the rename within one file system.
  const std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" +
                          std::to_string(counter.fetch_add(1));
  try {
    ZMDDocument doc = merged_from(texts);
    {
      auto pack = ZepholPack::create(tmp, {{"head_sha", head_sha}});
      PackCloser closer{pack.get()};
      MaterializeOptions options;
      options.layers = layer_table(doc);
      options.commit_sha = head_sha;
      options.sparse = encoder.get();
      options.dense = dense_encoder.get();
      pack->materialize(doc, options);
      pack->manifest_set("head_sha", head_sha);
    }
    // The inner scope has ended, so the pack is closed before its file takes the final name.
    fs::rename(tmp, path);
  } catch (...) {
    // Cleanup reports through the error code, so a failed removal cannot replace the exception
    // being rethrown.
    fs::remove(tmp, ec);
    fs::remove(tmp + "-journal", ec);
    throw;
  }
  return std::shared_ptr<ZepholPack>(ZepholPack::open(path));
}

std::shared_ptr<Retriever> open_or_build_index(const std::string& path,
                                               const std::vector<std::string>& texts,
                                               const std::string& head_sha,
                                               std::shared_ptr<const SparseEncoder> encoder,
                                               std::shared_ptr<const DenseEncoder> dense_encoder) {
  std::shared_ptr<ZepholPack> pack =
      open_or_build_index_pack(path, texts, head_sha, encoder, dense_encoder);
  // Hydrating has to come before the return statement, which moves the pack away.
  auto index = pack->hydrate();
  return std::make_shared<Retriever>(std::move(index), std::move(pack), layer_fn,
                                     std::move(encoder), std::move(dense_encoder));
}

// ----- Routed recall ------------------------------------------------------------------------

namespace {


std::string or_else(const RetrievalResult& r, const char* fallback) {
  if (r.cards.empty()) return fallback;
  return r.to_text();
}

}  // namespace

std::string route_recall(const Retriever& retriever, std::string_view query) {
  switch (recall_route(query)) {
    case RecallRoute::kOpen:
      return or_else(retriever.recall_open(), "_Nothing open right now._");
    case RecallRoute::kConflicts:
      return or_else(retriever.recall_conflicts(), "_No active contradictions._");
    case RecallRoute::kWhy: {
      // Tracing needs a starting point: the single best match for the query supplies the id.
      RetrievalResult best = retriever.find(query, 1);
      if (best.cards.empty()) return "_No matching thought to trace._";
      return retriever.recall_why(best.cards.front().id).to_text();
    }
    case RecallRoute::kGeneral:
      break;
  }
  return or_else(retriever.find(query, 6), "_No matches._");
}

std::string recall_text(const std::vector<std::string>& texts, std::string_view query) {
  return route_recall(*retriever_from_contents(texts), query);
}

// ----- Export ---------------------------------------------------------------------------------

ojson export_pack(const std::vector<std::string>& texts, const std::string& path,
                  const ManifestEntries& manifest) {
  std::vector<std::string> non_empty;
  for (const std::string& t : texts) {
    if (!t.empty()) non_empty.push_back(t);
  }
  // Tiers are gathered over all texts before the first is redacted, so redacting one text can take
  // account of tiers found in another.
  const auto tiers = collect_visibility_tiers(non_empty);
  std::vector<std::pair<std::string, std::string>> shards;
  std::vector<std::string> redacted;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;
    redacted.push_back(redact_text(texts[i], tiers));
    // The number is the position in the input, not a running count: with an empty second text,
    // three texts give shard_0 and shard_2.
    shards.emplace_back("shard_" + std::to_string(i), redacted.back());
  }
  // The graph is built from the redacted texts as well, so it and the shards come from the same
  // content.
  ZMDDocument doc = merged_from(redacted);
  auto pack = ZepholPack::create(path, manifest);
  PackCloser closer{pack.get()};
  MaterializeOptions options;
  options.layers = layer_table(doc);
  options.shards = std::move(shards);
  pack->materialize(doc, options);
  return pack->stats();
}

// ----- Reading packs --------------------------------------------------------------------------

PackGraph pack_graph(const std::string& path) {
  auto pack = ZepholPack::open_untrusted(path);
  PackCloser closer{pack.get()};
  ZMDDocument doc = pack->to_document();
  PackGraph out;
  out.graph = to_graph_data(doc);
  out.stats = pack->stats();
  return out;
}

PackContents read_pack_contents(const std::string& path) {
  auto db = sqlite::Database::open_untrusted(path);
  PackContents out;
  {
    sqlite::Statement stmt = db->prepare("SELECT key, value FROM manifest");
    while (stmt.step()) {
      // Checked before inserting, so the map never grows beyond the limit.
      if (out.manifest.size() >= kMaxPackManifestRows)
        throw Error("pack manifest is too large");
      out.manifest[stmt.text(0)] = stmt.is_null(1) ? "" : stmt.text(1);
    }
  }
  size_t total = 0;
  // The cast makes length count bytes instead of characters: "é" in UTF-8 counts 2, not 1. The
  // byte limit depends on this.
  sqlite::Statement stmt = db->prepare(
      "SELECT shard_id, length(CAST(content AS BLOB)), content FROM zmd_source ORDER BY rowid");
  while (stmt.step()) {
    if (out.sources.size() >= kMaxPackSourceRows) throw Error("pack holds too many source rows");
    total += static_cast<size_t>(stmt.int64(1));
    // The running total includes the current row and is tested before that row's content is copied
    // into the result.
    if (total > kMaxPackSourceBytes) throw Error("pack sources are too large");
    out.sources.emplace_back(stmt.is_null(0) ? "" : stmt.text(0),
                             stmt.is_null(2) ? "" : stmt.text(2));
  }
  return out;
}

}  // namespace zephol
