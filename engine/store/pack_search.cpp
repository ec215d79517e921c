// A pack's searches: full text (ranked in memory or by SQLite), sparse postings, dense
// vectors, phrase hits and their fusion.
#include "store/pack.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "store/rank_fusion.h"
#include "store/vector_blob.h"
#include "util/error.h"
#include "util/text.h"

namespace zephol {
namespace {

constexpr const char* kLabelOf = "SELECT label FROM entities WHERE id = ?1";
constexpr const char* kEntityExists = "SELECT 1 FROM entities WHERE id = ?1";
// `rank` is the table's bm25 score; with a LIMIT, FTS5 keeps only the best rows while it
// scores instead of sorting every match.
constexpr const char* kFtsMatch =
    "SELECT id, label FROM entities_fts WHERE entities_fts MATCH ?1 ORDER BY rank LIMIT ?2";
constexpr const char* kFtsRow = "SELECT id, label FROM entities_fts WHERE rowid = ?1";
constexpr const char* kPostingsOf =
    "SELECT entity_id, weight FROM sparse_postings WHERE term = ?1";
constexpr const char* kAnyPosting = "SELECT 1 FROM sparse_postings LIMIT 1";
constexpr const char* kAnyEmbedding = "SELECT 1 FROM embeddings LIMIT 1";

// A full-text expression of quoted tokens joined by `sep`. Tokens hold only ASCII letters,
// digits and Hangul syllables, so the quotes cannot be broken out of.
std::string quoted(const std::vector<std::string>& tokens, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i) out += sep;
    out += '"';
    out += tokens[i];
    out += '"';
  }
  return out;
}


}  // namespace

bool is_semantic_query(std::string_view query) {
  std::vector<std::string> tokens = tokenize(query);
  if (tokens.empty()) {
    // Han, Kana, Cyrillic and other scripts have no retrieval tokens: their words are
    // only found through the encoders.
    size_t letters = 0;
    for (char32_t cp : to_code_points(query)) letters += is_word_code_point(cp) ? 1 : 0;
    return letters >= 2;
  }
  return std::any_of(tokens.begin(), tokens.end(),
                     [](const std::string& t) { return utf8_length(t) >= 3; });
}

std::string ZepholPack::label_of(const std::string& id) {
  sqlite::Statement& stmt = db().cached(kLabelOf);
  stmt.bind(1, id);
  std::string label = stmt.step() ? stmt.text(0) : id;
  stmt.reset();
  return label;
}

std::vector<PackHit> ZepholPack::find(std::string_view query, int k) {
  MutexLock lock(mu_);
  sqlite::ReadTransaction read(db());
  return find_locked(query, k);
}

std::vector<PackHit> ZepholPack::find_locked(std::string_view query, int k) {
  std::vector<PackHit> hits;
  db();
  if (!fts_ || k <= 0) return hits;
  std::vector<std::string> tokens = tokenize(query);
  if (tokens.empty()) return hits;
  if (FtsRanker* ranker = ranker_locked()) {
    // The same order as the SQL ranking below, without one bm25() call per matching row.
    sqlite::Statement& row = db_->cached(kFtsRow);
    std::unordered_set<std::string> seen;
    for (int64_t rowid : ranker->rank(tokens)) {
      if (static_cast<int>(hits.size()) >= k) break;
      row.reset();
      row.bind(1, rowid);
      if (!row.step()) continue;
      std::string id = row.text(0);
      if (seen.insert(id).second) hits.push_back({std::move(id), row.text(1)});
    }
    row.reset();
    return hits;
  }
  const std::string expr = quoted(tokens, " OR ");
  // A refill or two names with one id leave several full-text rows: list each id once.
  // The first pass reads twice the rows wanted; only when duplicates ate into them does a
  // second pass read every match.
  for (int64_t limit : {static_cast<int64_t>(k) * 2, int64_t{-1}}) {
    hits.clear();
    sqlite::Statement& stmt = db_->cached(kFtsMatch);
    stmt.bind(1, expr).bind(2, limit);
    std::unordered_set<std::string> seen;
    int64_t rows = 0;
    while (static_cast<int>(hits.size()) < k && stmt.step()) {
      ++rows;
      std::string id = stmt.text(0);
      if (!seen.insert(id).second) continue;
      hits.push_back({std::move(id), stmt.text(1)});
    }
    stmt.reset();
    if (static_cast<int>(hits.size()) >= k || rows < limit) break;
  }
  return hits;
}

FtsRanker* ZepholPack::ranker_locked() {
  // Someone else's index may be of any size: it is searched with SQLite's own ranking
  // rather than by holding all its statistics in memory.
  if (untrusted_) return nullptr;
  if (!ranker_tried_) {
    ranker_tried_ = true;
    try {
      ranker_ = FtsRanker::load(*db_, "entities_fts");
    } catch (const std::exception&) {
      ranker_.reset();  // the SQL ranking serves
    }
  }
  return ranker_.get();
}

std::vector<PackHit> ZepholPack::find_sparse(const TermWeights& query, int k) {
  MutexLock lock(mu_);
  sqlite::ReadTransaction read(db());
  return find_sparse_locked(query, k);
}

ZepholPack::LoadedPostings* ZepholPack::postings_locked() {
  // Someone else's pack may be of any size: it is scored by SQLite, not held in memory.
  if (untrusted_) return nullptr;
  if (!postings_tried_) {
    postings_tried_ = true;
    try {
      auto loaded = std::make_unique<LoadedPostings>();
      std::unordered_map<std::string, uint32_t> number;
      // Rowid order keeps each term's postings in the order the SQL scoring reads them.
      sqlite::Statement rows =
          db_->prepare("SELECT term, entity_id, weight FROM sparse_postings ORDER BY rowid");
      while (rows.step()) {
        auto [it, inserted] =
            number.try_emplace(rows.text(1), static_cast<uint32_t>(loaded->ids.size()));
        if (inserted) loaded->ids.push_back(it->first);
        loaded->index.add(it->second, rows.text(0), rows.real(2));
      }
      postings_ = std::move(loaded);
    } catch (const std::exception&) {
      postings_.reset();  // the SQL scoring serves
    }
  }
  return postings_.get();
}

std::vector<PackHit> ZepholPack::find_sparse_locked(const TermWeights& query, int k) {
  std::vector<PackHit> hits;
  db();
  if (query.empty() || k <= 0 || !has_rows_locked(kAnyPosting, has_sparse_)) return hits;
  if (LoadedPostings* loaded = postings_locked()) {
    for (uint32_t doc : loaded->index.rank(query, static_cast<size_t>(k))) {
      const std::string& id = loaded->ids[doc];
      hits.push_back({id, label_of(id)});
    }
    return hits;
  }
  std::vector<std::string> order;
  std::unordered_map<std::string, double> score;
  sqlite::Statement& stmt = db_->cached(kPostingsOf);
  for (const auto& [term, qweight] : query) {
    stmt.reset();
    stmt.bind(1, term);
    while (stmt.step()) {
      std::string id = stmt.text(0);
      auto [it, inserted] = score.try_emplace(id, 0.0);
      if (inserted) order.push_back(id);
      it->second += stmt.real(1) * qweight;
    }
  }
  stmt.reset();
  std::stable_sort(order.begin(), order.end(),
                   [&](const std::string& a, const std::string& b) { return score[a] > score[b]; });
  if (static_cast<int>(order.size()) > k) order.resize(k);
  for (std::string& id : order) {
    std::string label = label_of(id);
    hits.push_back({std::move(id), std::move(label)});
  }
  return hits;
}

void ZepholPack::load_vectors_locked() {
  if (vectors_) return;
  std::vector<StoredVector> all;
  sqlite::Statement rows = db_->prepare("SELECT entity_id, vec FROM embeddings");
  while (rows.step()) {
    StoredVector sv;
    sv.id = rows.text(0);
    sv.vec = decode_vector(rows.blob(1));
    sv.norm = norm_of(sv.vec);
    all.push_back(std::move(sv));
  }
  vectors_ = std::move(all);
}

std::vector<PackHit> ZepholPack::find_dense(const std::vector<float>& query, int k,
                                            double floor) {
  MutexLock lock(mu_);
  sqlite::ReadTransaction read(db());
  return find_dense_locked(query, k, floor);
}

std::vector<PackHit> ZepholPack::find_dense_locked(const std::vector<float>& query, int k,
                                                   double floor) {
  std::vector<PackHit> hits;
  db();
  if (query.empty() || k <= 0 || !has_rows_locked(kAnyEmbedding, has_dense_)) return hits;
  load_vectors_locked();
  double qn = norm_of(query);
  if (qn == 0) qn = 1;
  std::vector<std::pair<double, size_t>> scored;
  for (size_t i = 0; i < vectors_->size(); ++i) {
    const StoredVector& sv = (*vectors_)[i];
    size_t n = std::min(sv.vec.size(), query.size());
    double dot = 0;
    for (size_t j = 0; j < n; ++j) dot += static_cast<double>(sv.vec[j]) * query[j];
    double sim = dot / (qn * (sv.norm == 0 ? 1 : sv.norm));
    if (sim >= floor) scored.emplace_back(sim, i);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  if (static_cast<int>(scored.size()) > k) scored.resize(k);
  for (const auto& [sim, i] : scored) {
    const std::string& id = (*vectors_)[i].id;
    hits.push_back({id, label_of(id)});
  }
  return hits;
}

std::vector<std::string> ZepholPack::phrase_hits(std::string_view query, int k) {
  MutexLock lock(mu_);
  sqlite::ReadTransaction read(db());
  return phrase_hits_locked(query, k);
}

std::vector<std::string> ZepholPack::phrase_hits_locked(std::string_view query, int k) {
  std::vector<std::string> out;
  db();
  std::string exact = entity_id(trim(query));
  if (!exact.empty()) {
    sqlite::Statement& stmt = db_->cached(kEntityExists);
    stmt.bind(1, exact);
    if (stmt.step()) out.push_back(exact);
    stmt.reset();
  }
  std::vector<std::string> tokens = tokenize(query);
  if (fts_ && tokens.size() >= 2) {
    try {
      sqlite::Statement& stmt = db_->cached(kFtsMatch);
      stmt.bind(1, quoted({join(tokens, " ")}, "")).bind(2, static_cast<int64_t>(k));
      int listed = 0;
      while (listed < k && stmt.step()) {
        ++listed;
        std::string id = stmt.text(0);
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
      }
      stmt.reset();
    } catch (const Error&) {
      // A failing phrase query only loses the phrase boost.
    }
  }
  if (k >= 0 && static_cast<int>(out.size()) > k) out.resize(k);
  return out;
}

std::vector<PackHit> ZepholPack::find_hybrid(std::string_view query, const SparseEncoder* sparse,
                                             int k, const DenseEncoder* dense,
                                             const HybridOptions& options) {
  const bool semantic = is_semantic_query(query);
  // Encoders run before the lock is taken: a model call may be slow.
  TermWeights sparse_query;
  std::vector<float> dense_query;
  if (semantic && sparse) sparse_query = sparse->encode(query);
  if (semantic && dense) dense_query = dense->encode_one(std::string(query));

  MutexLock lock(mu_);
  sqlite::ReadTransaction read(db());
  const int pool = k * options.pool;
  std::vector<PackHit> lists[3];
  lists[0] = find_locked(query, pool);
  if (semantic && sparse) lists[1] = find_sparse_locked(sparse_query, pool);
  if (semantic && dense) lists[2] = find_dense_locked(dense_query, pool, DENSE_FLOOR);
  const double weights[3] = {options.w_fts, options.w_sparse, options.w_dense};
  std::vector<std::string> ids[3];
  std::unordered_map<std::string, std::string> labels;
  std::vector<RankedList> ranked;
  for (int l = 0; l < 3; ++l) {
    for (PackHit& hit : lists[l]) {
      ids[l].push_back(hit.id);
      labels.try_emplace(hit.id, std::move(hit.label));
    }
    ranked.push_back({&ids[l], weights[l]});
  }
  const std::vector<std::string> order = fuse_ranks(ranked, options.rrf_k);

  std::vector<PackHit> result;
  std::unordered_set<std::string> taken;
  for (std::string& id : phrase_hits_locked(query, k)) {
    if (static_cast<int>(result.size()) >= k) break;
    taken.insert(id);
    std::string label = label_of(id);
    result.push_back({std::move(id), std::move(label)});
  }
  for (const std::string& id : order) {
    if (static_cast<int>(result.size()) >= k) break;
    if (!taken.insert(id).second) continue;
    result.push_back({id, labels[id]});
  }
  return result;
}

bool ZepholPack::has_rows_locked(const char* sql, std::optional<bool>& cache) {
  if (cache) return *cache;
  bool any = false;
  try {
    sqlite::Statement stmt = db().prepare(sql);
    any = stmt.step();
  } catch (const Error&) {
    any = false;  // a missing table counts as none
  }
  cache = any;
  return any;
}

bool ZepholPack::has_sparse() {
  MutexLock lock(mu_);
  return has_rows_locked(kAnyPosting, has_sparse_);
}

bool ZepholPack::has_dense() {
  MutexLock lock(mu_);
  return has_rows_locked(kAnyEmbedding, has_dense_);
}


}  // namespace zephol
