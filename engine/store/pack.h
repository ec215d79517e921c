// ZepholPack: one SQLite file holding a complete merged ZMD graph — manifest, entities
// and edges, a full-text index over entities (FTS5, when the SQLite in use has it),
// optional sparse postings and dense embeddings, and optionally the ZMD source documents.
// The same format is the per-space retrieval index and the shareable pack file.
//
// Every statement is prepared with bound parameters; full-text expressions are built only
// from double-quoted retrieval tokens, so nothing in a query acts as FTS5 syntax. A pack
// written where FTS5 was missing (no `entities_fts` table) is searched without failing:
// full-text search then finds nothing and the other lists still work.
//
// Ownership: the pack owns its connection until close() or destruction.
// Thread-safety: one pack object may be used from several threads at once; every call
// holds the pack's lock while it touches the connection (encoders run outside it).
// SQLite failures reach the caller as zephol::Error with SQLite's message.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/graph_index.h"
#include "store/encoders.h"
#include "store/fts_ranker.h"
#include "store/sparse_index.h"
#include "store/sqlite.h"
#include "util/json.h"
#include "util/mutex.h"
#include "zmd/models.h"

namespace zephol {

// One search result: the entity id and its label (the id itself when no row has it).
struct PackHit {
  std::string id;
  std::string label;
  bool operator==(const PackHit&) const = default;
};

using ManifestEntries = std::vector<std::pair<std::string, std::string>>;

// What materialize() writes besides the document itself. Pointers are borrowed for the
// duration of the call.
struct MaterializeOptions {
  // Entity type → layer ("knowing"/"subject"): fills entities.layer and schema_types.
  std::vector<std::pair<std::string, std::string>> layers;
  // Source shards (shard id → ZMD text), written to zmd_source.
  std::vector<std::pair<std::string, std::string>> shards;
  std::string commit_sha;
  std::optional<std::string> time;  // ISO 8601 UTC; now when absent
  const SparseEncoder* sparse = nullptr;
  const DenseEncoder* dense = nullptr;
};

// Knobs of find_hybrid's weighted reciprocal rank fusion.
struct HybridOptions {
  int rrf_k = 60;
  int pool = 4;
  double w_fts = 1.0;
  double w_sparse = 0.6;
  double w_dense = 0.9;
};

// Whether a query is worth the sparse and dense lists: some retrieval token has three or
// more characters, or the query has no retrieval token but two or more letters of another
// script (Han, Kana, Cyrillic...), which only the encoders can find.
bool is_semantic_query(std::string_view query);

class ZepholPack {
 public:
  static constexpr int FORMAT_VERSION = 1;
  static constexpr const char* ENGINE_VERSION = "0.1.0";
  static constexpr double DENSE_FLOOR = 0.22;

  // Opens or creates the file, creates the tables (keeping existing rows), the full-text
  // table when FTS5 is available, writes the manifest defaults and then `manifest`.
  static std::unique_ptr<ZepholPack> create(const std::string& path,
                                            const ManifestEntries& manifest = {});
  // Opens a file (an absent file is created empty, as SQLite does).
  static std::unique_ptr<ZepholPack> open(const std::string& path);
  // Opens a pack file received from someone else: read-only, never created, defensive
  // (Database::open_untrusted). Writes through it fail.
  static std::unique_ptr<ZepholPack> open_untrusted(const std::string& path);

  ~ZepholPack();
  ZepholPack(const ZepholPack&) = delete;
  ZepholPack& operator=(const ZepholPack&) = delete;

  // Closes the connection; later calls fail with "pack is closed".
  void close();
  const std::string& path() const { return path_; }

  std::optional<std::string> manifest_get(std::string_view key);
  void manifest_set(std::string_view key, std::string_view value);

  // Writes the document's entities, edges and the optional extras, and commits.
  void materialize(const ZMDDocument& doc, const MaterializeOptions& options = {});

  // The document rebuilt from the rows (no field timestamps, aliases or thinks).
  ZMDDocument to_document();
  // The graph index of to_document().
  std::shared_ptr<const GraphIndex> hydrate();

  // Full-text search: any query token may match, ranked by bm25, best first.
  std::vector<PackHit> find(std::string_view query, int k = 5);
  // Sum of posting weight × query weight per entity, best first.
  std::vector<PackHit> find_sparse(const TermWeights& query, int k = 5);
  // Cosine similarity against every stored vector, at least `floor`, best first.
  std::vector<PackHit> find_dense(const std::vector<float>& query, int k = 5,
                                  double floor = DENSE_FLOOR);
  // Exact and phrase hits first, then the full-text, sparse and dense lists fused by
  // weighted reciprocal rank. The semantic lists are consulted only when some query token
  // has at least 3 characters.
  std::vector<PackHit> find_hybrid(std::string_view query, const SparseEncoder* sparse,
                                   int k = 5, const DenseEncoder* dense = nullptr,
                                   const HybridOptions& options = {});
  // The ids that a typed name brings to the top: the exact entity, then phrase matches.
  std::vector<std::string> phrase_hits(std::string_view query, int k);

  bool has_sparse();
  bool has_dense();
  // True when full-text search is usable: FTS5 is available and the pack has its table.
  bool has_fts() const { return fts_; }
  // {"format_version", "entities", "edges", "knowing_edges", "fts"}.
  ojson stats();

 private:
  ZepholPack(std::string path, std::unique_ptr<sqlite::Database> db);
  static std::unique_ptr<ZepholPack> open_with(const std::string& path,
                                               std::unique_ptr<sqlite::Database> db);
  sqlite::Database& db() REQUIRES(mu_);
  void detect_fts() REQUIRES(mu_);
  void create_schema(const ManifestEntries& manifest) REQUIRES(mu_);
  std::vector<PackHit> find_locked(std::string_view query, int k) REQUIRES(mu_);
  std::vector<PackHit> find_sparse_locked(const TermWeights& query, int k) REQUIRES(mu_);
  std::vector<PackHit> find_dense_locked(const std::vector<float>& query, int k, double floor)
      REQUIRES(mu_);
  std::vector<std::string> phrase_hits_locked(std::string_view query, int k) REQUIRES(mu_);
  std::string label_of(const std::string& id) REQUIRES(mu_);
  bool has_rows_locked(const char* sql, std::optional<bool>& cache) REQUIRES(mu_);
  void load_vectors_locked() REQUIRES(mu_);

  std::string path_;
  Mutex mu_;
  std::unique_ptr<sqlite::Database> db_ GUARDED_BY(mu_);
  bool fts_ = false;                      // fixed after open
  std::optional<bool> has_sparse_ GUARDED_BY(mu_);
  std::optional<bool> has_dense_ GUARDED_BY(mu_);
  // The full-text statistics in memory, read on the first search after open or refill;
  // null (and the SQL ranking used) when they could not be read.
  std::unique_ptr<FtsRanker> ranker_ GUARDED_BY(mu_);
  bool ranker_tried_ GUARDED_BY(mu_) = false;
  bool untrusted_ = false;             // fixed after open
  FtsRanker* ranker_locked() REQUIRES(mu_);
  // Stored vectors, loaded on the first dense search and dropped by every fill.
  struct StoredVector {
    std::string id;
    std::vector<float> vec;
    double norm = 0;
  };
  std::optional<std::vector<StoredVector>> vectors_ GUARDED_BY(mu_);
  // The postings in memory (entity ids numbered in `sparse_ids_`), read on the first sparse
  // search after open or refill; null (and the SQL scoring used) for untrusted packs or
  // when they could not be read.
  struct LoadedPostings {
    SparseIndex index;
    std::vector<std::string> ids;
  };
  std::unique_ptr<LoadedPostings> postings_ GUARDED_BY(mu_);
  bool postings_tried_ GUARDED_BY(mu_) = false;
  LoadedPostings* postings_locked() REQUIRES(mu_);
};

}  // namespace zephol
