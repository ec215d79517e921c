#include "store/pack.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "util/error.h"
#include "util/text.h"
#include "util/time.h"

namespace zephol {
namespace {

constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS manifest (key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS zmd_source (shard_id TEXT PRIMARY KEY, content TEXT NOT NULL,
  commit_sha TEXT, time TEXT);
CREATE TABLE IF NOT EXISTS schema_types (key TEXT PRIMARY KEY, label TEXT, sigil TEXT,
  color TEXT, layer TEXT);
CREATE TABLE IF NOT EXISTS entities (id TEXT PRIMARY KEY, label TEXT NOT NULL, type TEXT,
  sigil TEXT, layer TEXT, refs INTEGER DEFAULT 0, fields_json TEXT, commit_sha TEXT, time TEXT);
CREATE TABLE IF NOT EXISTS edges (src TEXT NOT NULL, dst TEXT NOT NULL, role TEXT,
  kind TEXT NOT NULL, commit_sha TEXT, time TEXT);
CREATE TABLE IF NOT EXISTS sparse_postings (term TEXT NOT NULL, entity_id TEXT NOT NULL,
  weight REAL NOT NULL);
CREATE TABLE IF NOT EXISTS embeddings (entity_id TEXT PRIMARY KEY, dim INTEGER NOT NULL,
  vec BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS commits (sha TEXT PRIMARY KEY, time TEXT, author TEXT, parents TEXT);
CREATE INDEX IF NOT EXISTS idx_edges_src ON edges(src);
CREATE INDEX IF NOT EXISTS idx_edges_dst ON edges(dst);
CREATE INDEX IF NOT EXISTS idx_edges_role ON edges(role);
CREATE INDEX IF NOT EXISTS idx_sparse_term ON sparse_postings(term);
)SQL";

constexpr const char* kCreateFts =
    "CREATE VIRTUAL TABLE IF NOT EXISTS entities_fts USING fts5(id UNINDEXED, label, fields)";

constexpr const char* kManifestUpsert =
    "INSERT OR REPLACE INTO manifest (key, value) VALUES (?1, ?2)";
constexpr const char* kManifestGet = "SELECT value FROM manifest WHERE key = ?1";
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

// The current time in ISO 8601 UTC with the suffix "Z" (fractions when not zero).
std::string now_iso_z() {
  return replace_all(now_iso_utc_micro(), "+00:00", "Z");
}

// An entity's searchable text: the name, a space, and the field values joined by spaces.
std::string field_values(const ZMDEntity& e) {
  std::string out;
  bool first = true;
  for (const auto& [key, value] : e.fields) {
    if (!first) out.push_back(' ');
    out += value;
    first = false;
  }
  return out;
}

std::string searchable_text(const ZMDEntity& e) { return e.name + " " + field_values(e); }

std::string fields_json(const ZMDEntity& e) {
  ojson obj = ojson::object();
  for (const auto& [key, value] : e.fields) obj[key] = value;
  return dump_compact(obj);
}

// Reads a flat JSON object of string values, as fields_json is written, into `out`.
// Returns false for anything else (the caller then uses the full JSON reader).
bool read_flat_object(std::string_view s, OrderedMap<std::string>& out) {
  size_t i = 0;
  auto skip_ws = [&] {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r')) ++i;
  };
  auto read_string = [&](std::string& v) {
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    for (;;) {
      if (i >= s.size()) return false;
      char c = s[i++];
      if (c == '"') return true;
      if (c == '\\') return false;  // escapes: leave them to the full reader
      v.push_back(c);
    }
  };
  skip_ws();
  if (i >= s.size() || s[i++] != '{') return false;
  skip_ws();
  if (i < s.size() && s[i] == '}') return ++i, skip_ws(), i == s.size();
  for (;;) {
    std::string key, value;
    skip_ws();
    if (!read_string(key)) return false;
    skip_ws();
    if (i >= s.size() || s[i++] != ':') return false;
    skip_ws();
    if (!read_string(value)) return false;
    out.insert_or_assign(std::move(key), std::move(value));
    skip_ws();
    if (i >= s.size()) return false;
    char c = s[i++];
    if (c == '}') break;
    if (c != ',') return false;
  }
  skip_ws();
  return i == s.size();
}

// Vectors are stored as consecutive little-endian IEEE 754 32-bit floats.
std::string encode_vector(const std::vector<float>& v) {
  std::string out(v.size() * 4, '\0');
  for (size_t i = 0; i < v.size(); ++i) {
    uint32_t bits = std::bit_cast<uint32_t>(v[i]);
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
  }
  return out;
}

std::vector<float> decode_vector(const std::vector<uint8_t>& bytes) {
  std::vector<float> v(bytes.size() / 4);
  for (size_t i = 0; i < v.size(); ++i) {
    uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
    v[i] = std::bit_cast<float>(bits);
  }
  return v;
}

double norm_of(const std::vector<float>& v) {
  double s = 0;
  for (float x : v) s += static_cast<double>(x) * x;
  return std::sqrt(s);
}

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

ZepholPack::ZepholPack(std::string path, std::unique_ptr<sqlite::Database> db)
    : path_(std::move(path)), db_(std::move(db)) {}

ZepholPack::~ZepholPack() = default;

sqlite::Database& ZepholPack::db() {
  if (!db_) throw Error("pack is closed");
  return *db_;
}

void ZepholPack::detect_fts() {
  // The probe lives in the connection's temporary schema, so it never writes to the file.
  bool available = true;
  try {
    db_->exec("CREATE VIRTUAL TABLE temp._fts_probe USING fts5(x)");
    db_->exec("DROP TABLE temp._fts_probe");
  } catch (const Error&) {
    available = false;
  }
  if (available) {
    try {
      db_->exec(kCreateFts);
    } catch (const Error&) {
      available = false;
    }
  }
  fts_ = available;
}

std::unique_ptr<ZepholPack> ZepholPack::create(const std::string& path,
                                               const ManifestEntries& manifest) {
  std::unique_ptr<ZepholPack> pack(new ZepholPack(path, sqlite::Database::open(path)));
  std::lock_guard lock(pack->mu_);
  pack->create_schema(manifest);
  return pack;
}

void ZepholPack::create_schema(const ManifestEntries& manifest) {
  sqlite::Transaction tx(db());
  db_->exec(kSchema);
  detect_fts();
  ManifestEntries entries = {{"format_version", std::to_string(FORMAT_VERSION)},
                             {"created_at", now_iso_z()},
                             {"engine_version", ENGINE_VERSION},
                             {"namespace", ""}};
  entries.insert(entries.end(), manifest.begin(), manifest.end());
  sqlite::Statement& upsert = db_->cached(kManifestUpsert);
  for (const auto& [key, value] : entries) {
    upsert.reset();
    upsert.bind(1, key).bind(2, value).run();
  }
  tx.commit();
}

std::unique_ptr<ZepholPack> ZepholPack::open(const std::string& path) {
  return open_with(path, sqlite::Database::open(path));
}

std::unique_ptr<ZepholPack> ZepholPack::open_untrusted(const std::string& path) {
  auto pack = open_with(path, sqlite::Database::open_untrusted(path));
  pack->untrusted_ = true;
  return pack;
}

std::unique_ptr<ZepholPack> ZepholPack::open_with(const std::string& path,
                                                  std::unique_ptr<sqlite::Database> db) {
  std::unique_ptr<ZepholPack> pack(new ZepholPack(path, std::move(db)));
  std::lock_guard lock(pack->mu_);
  // A file that is no database fails here, with SQLite's message.
  pack->db_->prepare("SELECT count(*) FROM sqlite_master").run();
  bool available = true;
  try {
    pack->db_->exec("CREATE VIRTUAL TABLE temp._fts_probe USING fts5(x)");
    pack->db_->exec("DROP TABLE temp._fts_probe");
  } catch (const Error&) {
    available = false;
  }
  // A pack written where FTS5 was missing has no full-text table: search it without one.
  pack->fts_ = available && pack->db_->has_table("entities_fts");
  return pack;
}

void ZepholPack::close() {
  std::lock_guard lock(mu_);
  db_.reset();
  vectors_.reset();
}

std::optional<std::string> ZepholPack::manifest_get(std::string_view key) {
  std::lock_guard lock(mu_);
  sqlite::Statement& stmt = db().cached(kManifestGet);
  stmt.bind(1, key);
  if (!stmt.step() || stmt.is_null(0)) return std::nullopt;
  return stmt.text(0);
}

void ZepholPack::manifest_set(std::string_view key, std::string_view value) {
  std::lock_guard lock(mu_);
  db().cached(kManifestUpsert).bind(1, key).bind(2, value).run();
}

void ZepholPack::materialize(const ZMDDocument& doc, const MaterializeOptions& options) {
  // Dense vectors are computed before taking the lock: a model may take a while.
  std::vector<std::vector<float>> vectors;
  if (options.dense && !doc.entities.empty()) {
    std::vector<std::string> texts;
    texts.reserve(doc.entities.size());
    for (const auto& [name, e] : doc.entities) texts.push_back(searchable_text(e));
    vectors = options.dense->encode(texts);
    if (vectors.size() != texts.size()) {
      throw Error("dense encoder returned " + std::to_string(vectors.size()) +
                  " vectors for " + std::to_string(texts.size()) + " texts");
    }
  }

  std::lock_guard lock(mu_);
  sqlite::Database& d = db();
  ranker_.reset();  // the statistics are read again after this refill
  ranker_tried_ = false;
  const std::string time = options.time.value_or(now_iso_z());
  std::unordered_map<std::string, std::string> layer_of(options.layers.begin(),
                                                        options.layers.end());
  sqlite::Transaction tx(d);

  sqlite::Statement ins_entity = d.prepare(
      "INSERT OR REPLACE INTO entities (id, label, type, sigil, layer, refs, fields_json, "
      "commit_sha, time) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  std::optional<sqlite::Statement> ins_fts;
  if (fts_) {
    ins_fts = d.prepare("INSERT INTO entities_fts (id, label, fields) VALUES (?1, ?2, ?3)");
  }
  sqlite::Statement ins_posting =
      d.prepare("INSERT INTO sparse_postings (term, entity_id, weight) VALUES (?1, ?2, ?3)");
  size_t n = 0;
  for (const auto& [name, e] : doc.entities) {
    const std::string id = e.id();
    ins_entity.reset();
    ins_entity.bind(1, id).bind(2, e.name).bind(3, e.type).bind(4, e.sigil);
    if (auto it = layer_of.find(e.type); it != layer_of.end()) {
      ins_entity.bind(5, it->second);
    } else {
      ins_entity.bind_null(5);
    }
    ins_entity.bind(6, e.references).bind(7, fields_json(e)).bind(8, options.commit_sha);
    ins_entity.bind(9, time).run();
    if (ins_fts) {
      ins_fts->reset();
      ins_fts->bind(1, id).bind(2, e.name).bind(3, field_values(e)).run();
    }
    if (options.sparse) {
      for (const auto& [term, weight] : options.sparse->encode(searchable_text(e))) {
        if (!(weight > 0)) continue;
        ins_posting.reset();
        ins_posting.bind(1, term).bind(2, id).bind(3, weight).run();
      }
    }
    ++n;
  }

  sqlite::Statement ins_edge = d.prepare(
      "INSERT INTO edges (src, dst, role, kind, commit_sha, time) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (const ZMDEdge& edge : doc.edges) {
    std::string role = lower_unicode(trim(edge.label));
    const char* kind = table_contains(DAG_ROLES, role) ? "knowing" : "subject";
    ins_edge.reset();
    ins_edge.bind(1, edge.source).bind(2, edge.target).bind(3, role).bind(4, kind);
    ins_edge.bind(5, options.commit_sha).bind(6, time).run();
  }

  if (!options.layers.empty()) {
    sqlite::Statement ins_type =
        d.prepare("INSERT OR REPLACE INTO schema_types (key, layer) VALUES (?1, ?2)");
    for (const auto& [type, layer] : options.layers) {
      ins_type.reset();
      ins_type.bind(1, type).bind(2, layer).run();
    }
  }
  if (!options.shards.empty()) {
    sqlite::Statement ins_shard = d.prepare(
        "INSERT OR REPLACE INTO zmd_source (shard_id, content, commit_sha, time) "
        "VALUES (?1, ?2, ?3, ?4)");
    for (const auto& [shard, content] : options.shards) {
      ins_shard.reset();
      ins_shard.bind(1, shard).bind(2, content).bind(3, options.commit_sha).bind(4, time).run();
    }
  }
  if (options.dense) {
    sqlite::Statement ins_vec = d.prepare(
        "INSERT OR REPLACE INTO embeddings (entity_id, dim, vec) VALUES (?1, ?2, ?3)");
    size_t i = 0;
    for (const auto& [name, e] : doc.entities) {
      const std::vector<float>& v = vectors[i++];
      std::string blob = encode_vector(v);
      ins_vec.reset();
      ins_vec.bind(1, e.id()).bind(2, static_cast<int64_t>(v.size()));
      ins_vec.bind_blob(3, blob.data(), blob.size()).run();
    }
    d.cached(kManifestUpsert).bind(1, "dense_model").bind(2, options.dense->name()).run();
  }

  auto count = [&](const char* sql) {
    sqlite::Statement s = d.prepare(sql);
    s.step();
    return std::to_string(s.int64(0));
  };
  d.cached(kManifestUpsert).bind(1, "entity_count").bind(2, count("SELECT count(*) FROM entities")).run();
  d.cached(kManifestUpsert).bind(1, "edge_count").bind(2, count("SELECT count(*) FROM edges")).run();
  if (options.sparse) {
    d.cached(kManifestUpsert).bind(1, "sparse_model").bind(2, options.sparse->name()).run();
  }
  tx.commit();
  (void)n;
  has_sparse_.reset();
  has_dense_.reset();
  vectors_.reset();
}

ZMDDocument ZepholPack::to_document() {
  std::lock_guard lock(mu_);
  sqlite::Database& d = db();
  ZMDDocument doc;
  sqlite::ReadTransaction read(d);
  {
    sqlite::Statement count = d.prepare("SELECT count(*) FROM entities");
    if (count.step()) doc.entities.reserve(static_cast<size_t>(count.int64(0)));
  }
  sqlite::Statement rows =
      d.prepare("SELECT label, type, sigil, refs, fields_json FROM entities");
  while (rows.step()) {
    ZMDEntity e;
    e.name = rows.text(0);
    e.type = rows.is_null(1) ? "entity" : rows.text(1);
    if (!rows.is_null(2)) e.sigil = rows.text(2);
    e.references = rows.is_null(3) ? 0 : rows.int64(3);
    std::string text = rows.is_null(4) ? std::string() : rows.text(4);
    if (!text.empty() && !read_flat_object(text, e.fields)) {
      e.fields.clear();
      ojson fields = ojson::parse(text, nullptr, /*allow_exceptions=*/false);
      if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) {
          e.fields.insert_or_assign(key, value.is_string() ? value.get<std::string>()
                                                           : value.dump());
        }
      }
    }
    std::string key = e.name;
    doc.entities.insert_or_assign(std::move(key), std::move(e));
  }
  sqlite::Statement edges = d.prepare("SELECT src, dst, role FROM edges");
  while (edges.step()) {
    ZMDEdge edge;
    edge.source = edges.text(0);
    edge.target = edges.text(1);
    edge.label = edges.is_null(2) ? "" : edges.text(2);
    edge.direction = "forward";
    doc.edges.push_back(std::move(edge));
  }
  return doc;
}

std::shared_ptr<const GraphIndex> ZepholPack::hydrate() {
  return std::make_shared<const GraphIndex>(to_document());
}

std::string ZepholPack::label_of(const std::string& id) {
  sqlite::Statement& stmt = db().cached(kLabelOf);
  stmt.bind(1, id);
  std::string label = stmt.step() ? stmt.text(0) : id;
  stmt.reset();
  return label;
}

std::vector<PackHit> ZepholPack::find(std::string_view query, int k) {
  std::lock_guard lock(mu_);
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
  std::lock_guard lock(mu_);
  sqlite::ReadTransaction read(db());
  return find_sparse_locked(query, k);
}

std::vector<PackHit> ZepholPack::find_sparse_locked(const TermWeights& query, int k) {
  std::vector<PackHit> hits;
  db();
  if (query.empty() || k <= 0 || !has_rows_locked(kAnyPosting, has_sparse_)) return hits;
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
  std::lock_guard lock(mu_);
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
  std::lock_guard lock(mu_);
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
  std::vector<std::string> tokens = tokenize(query);
  bool semantic = std::any_of(tokens.begin(), tokens.end(),
                              [](const std::string& t) { return utf8_length(t) >= 3; });
  // Encoders run before the lock is taken: a model call may be slow.
  TermWeights sparse_query;
  std::vector<float> dense_query;
  if (semantic && sparse) sparse_query = sparse->encode(query);
  if (semantic && dense) dense_query = dense->encode_one(std::string(query));

  std::lock_guard lock(mu_);
  sqlite::ReadTransaction read(db());
  const int pool = k * options.pool;
  std::vector<PackHit> lists[3];
  lists[0] = find_locked(query, pool);
  if (semantic && sparse) lists[1] = find_sparse_locked(sparse_query, pool);
  if (semantic && dense) lists[2] = find_dense_locked(dense_query, pool, DENSE_FLOOR);
  const double weights[3] = {options.w_fts, options.w_sparse, options.w_dense};

  std::vector<std::string> order;
  std::unordered_map<std::string, double> fused;
  std::unordered_map<std::string, std::string> labels;
  for (int l = 0; l < 3; ++l) {
    for (size_t r = 0; r < lists[l].size(); ++r) {
      const PackHit& hit = lists[l][r];
      auto [it, inserted] = fused.try_emplace(hit.id, 0.0);
      if (inserted) {
        order.push_back(hit.id);
        labels.emplace(hit.id, hit.label);
      }
      it->second += weights[l] / (options.rrf_k + static_cast<double>(r + 1));
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
    return fused[a] > fused[b];
  });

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
  std::lock_guard lock(mu_);
  return has_rows_locked(kAnyPosting, has_sparse_);
}

bool ZepholPack::has_dense() {
  std::lock_guard lock(mu_);
  return has_rows_locked(kAnyEmbedding, has_dense_);
}

ojson ZepholPack::stats() {
  std::lock_guard lock(mu_);
  sqlite::Database& d = db();
  auto count = [&](const char* sql) {
    sqlite::Statement s = d.prepare(sql);
    s.step();
    return s.int64(0);
  };
  ojson out = ojson::object();
  {
    sqlite::Statement& stmt = d.cached(kManifestGet);
    stmt.bind(1, "format_version");
    out["format_version"] = (stmt.step() && !stmt.is_null(0)) ? ojson(stmt.text(0)) : ojson();
    stmt.reset();
  }
  out["entities"] = count("SELECT count(*) FROM entities");
  out["edges"] = count("SELECT count(*) FROM edges");
  out["knowing_edges"] = count("SELECT count(*) FROM edges WHERE kind = 'knowing'");
  out["fts"] = fts_;
  return out;
}

}  // namespace zephol
