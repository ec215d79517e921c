/*
 * Stores a parsed document in one SQLite file and reads it back. create() lays down the tables,
 * and materialize() fills them from a document, with full-text rows, sparse postings and dense
 * vectors where available or asked for; open() and open_untrusted() attach to an existing file
 * without adding tables. to_document() rebuilds the document from the entity and edge rows, and
 * hydrate() turns that into a graph. The public calls that touch the database hold mu_, and after
 * close() they fail in db(). What is cached in memory about the indexes is dropped whenever
 * materialize() writes.
 */
#include "store/pack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "store/vector_blob.h"
#include "util/error.h"
#include "util/text.h"
#include "util/time.h"

namespace zephol {
namespace {

// IF NOT EXISTS lets create() run on a file that already has these tables and keep them. Full-text
// rows, postings and embeddings refer to entities by id, but no foreign key enforces it, so the
// writer must use the same id in each table.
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

// Kept apart from kSchema because it fails where SQLite lacks FTS5, and the other tables must
// still be created. The id is UNINDEXED: stored so that a hit can be traced to its entity, but not
// matched by queries.
constexpr const char* kCreateFts =
    "CREATE VIRTUAL TABLE IF NOT EXISTS entities_fts USING fts5(id UNINDEXED, label, fields)";

// The key is the primary key, so the last value written for it wins.
constexpr const char* kManifestUpsert =
    "INSERT OR REPLACE INTO manifest (key, value) VALUES (?1, ?2)";
constexpr const char* kManifestGet = "SELECT value FROM manifest WHERE key = ?1";

// The current time in ISO 8601 UTC with the suffix "Z" (fractions when not zero).
std::string now_iso_z() {
  return replace_all(now_iso_utc_micro(), "+00:00", "Z");
}

// An entity's searchable text: the name, a space, and the field values joined by spaces.
std::string field_values(const ZMDEntity& e) {
  std::string out;
  bool first = true;
  // The flag, not the length of the text, decides on the separator, so an empty value still takes
  // its place: "x", "", "y" gives "x", two spaces, "y".
  for (const auto& [key, value] : e.fields) {
    if (!first) out.push_back(' ');
    out += value;
    first = false;
  }
  return out;
}

// The text given to both the dense and the sparse encoder. An entity without fields keeps the
// trailing space. The full-text table does not use this: it gets the name and the values in
// separate columns.
std::string searchable_text(const ZMDEntity& e) { return e.name + " " + field_values(e); }

std::string fields_json(const ZMDEntity& e) {
  ojson obj = ojson::object();
  for (const auto& [key, value] : e.fields) obj[key] = value;
  return dump_compact(obj);
}

// Reads a flat JSON object of string values, as fields_json is written, into `out`.
// Returns false for anything else (the caller then uses the full JSON reader).
bool read_flat_object(std::string_view s, OrderedMap<std::string>& out) {
  // {"a":"1","b":"2"} is accepted; {"a":1}, {"a":"1",}, any backslash inside a string and any text
  // after the closing brace are not. A repeated key keeps its last value. On false, `out` may
  // already hold the pairs read so far, so the caller must clear it before using another reader.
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
  // An empty object: step over the brace and trailing whitespace, then accept only if the input
  // ends there.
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

}  // namespace

ZepholPack::ZepholPack(std::string path, std::unique_ptr<sqlite::Database> db)
    : path_(std::move(path)), db_(std::move(db)) {}

ZepholPack::~ZepholPack() = default;

// The way in for calls that may come after close(): they get a clear error, not a null pointer.
sqlite::Database& ZepholPack::db() {
  if (!db_) throw Error("pack is closed");
  return *db_;
}

// Runs inside create_schema's transaction. If the probe or the real table fails, fts_ becomes
// false and the pack is built without full-text rows, since materialize() checks fts_ before
// preparing that insert.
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
  // The lock is declared after the pack, so it is released before the pack could be destroyed if
  // create_schema throws.
  std::unique_ptr<ZepholPack> pack(new ZepholPack(path, sqlite::Database::open(path)));
  MutexLock lock(pack->mu_);
  pack->create_schema(manifest);
  return pack;
}

// The caller must hold mu_; this takes no lock itself. Tables and manifest entries are committed
// together.
void ZepholPack::create_schema(const ManifestEntries& manifest) {
  sqlite::Transaction tx(db());
  db_->exec(kSchema);
  detect_fts();
  ManifestEntries entries = {{"format_version", std::to_string(FORMAT_VERSION)},
                             {"created_at", now_iso_z()},
                             {"engine_version", ENGINE_VERSION},
                             {"namespace", ""}};
  // The caller's entries come after the defaults and the upsert replaces by key, so a caller can
  // override one: passing {"namespace", "x"} leaves "x", not "".
  entries.insert(entries.end(), manifest.begin(), manifest.end());
  sqlite::Statement& upsert = db_->cached(kManifestUpsert);
  for (const auto& [key, value] : entries) {
    // A statement that has run must be reset before it can take new bindings.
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

// Shared by both ways of opening, which differ in how the connection is made. SQLite does not read
// a file's header until the first query, hence the query on sqlite_master.
std::unique_ptr<ZepholPack> ZepholPack::open_with(const std::string& path,
                                                  std::unique_ptr<sqlite::Database> db) {
  std::unique_ptr<ZepholPack> pack(new ZepholPack(path, std::move(db)));
  MutexLock lock(pack->mu_);
  // A file that is no database fails here, with SQLite's message.
  pack->db_->prepare("SELECT count(*) FROM sqlite_master").run();
  // Probes in the temporary schema as detect_fts does, but then only looks for entities_fts and
  // never creates it, so opening leaves the file's tables as they are.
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

// Calling it twice does no harm. Later calls that need the database throw "pack is closed".
void ZepholPack::close() {
  MutexLock lock(mu_);
  db_.reset();
  vectors_.reset();
}

std::optional<std::string> ZepholPack::manifest_get(std::string_view key) {
  MutexLock lock(mu_);
  sqlite::Statement& stmt = db().cached(kManifestGet);
  stmt.bind(1, key);
  // A missing key and a key stored with NULL look the same to the caller; an empty string is
  // returned as a value.
  if (!stmt.step() || stmt.is_null(0)) return std::nullopt;
  return stmt.text(0);
}

void ZepholPack::manifest_set(std::string_view key, std::string_view value) {
  MutexLock lock(mu_);
  db().cached(kManifestUpsert).bind(1, key).bind(2, value).run();
}

// Encodes first without the lock, then writes rows, postings, edges, shards, vectors and counts in
// one transaction, so another connection sees the whole fill or none of it. The encoded vectors
// and postings are matched to entities by position, so doc.entities must not change during the
// call.
void ZepholPack::materialize(const ZMDDocument& doc, const MaterializeOptions& options) {
  // Dense vectors are computed before taking the lock: a model may take a while.
  std::vector<std::vector<float>> vectors;
  if (options.dense && !doc.entities.empty()) {
    std::vector<std::string> texts;
    texts.reserve(doc.entities.size());
    for (const auto& [name, e] : doc.entities) texts.push_back(searchable_text(e));
    vectors = options.dense->encode(texts);
    // A count that differs would attach vectors to the wrong entities or read past the end below,
    // so it is refused before anything is written.
    if (vectors.size() != texts.size()) {
      throw Error("dense encoder returned " + std::to_string(vectors.size()) +
                  " vectors for " + std::to_string(texts.size()) + " texts");
    }
  }

  // Sparse postings are weighted over all entities together, also before the lock.
  std::vector<TermWeights> postings;
  if (options.sparse && !doc.entities.empty()) {
    std::vector<std::string> texts;
    texts.reserve(doc.entities.size());
    for (const auto& [name, e] : doc.entities) texts.push_back(searchable_text(e));
    postings = options.sparse->encode_corpus(texts);
    if (postings.size() != texts.size()) {
      throw Error("sparse encoder returned " + std::to_string(postings.size()) +
                  " encodings for " + std::to_string(texts.size()) + " texts");
    }
  }

  MutexLock lock(mu_);
  sqlite::Database& d = db();
  ranker_.reset();  // the statistics are read again after this refill
  ranker_tried_ = false;
  postings_.reset();
  postings_tried_ = false;
  // Taken once, so the entity, edge and shard rows of one call carry the same time.
  const std::string time = options.time.value_or(now_iso_z());
  std::unordered_map<std::string, std::string> layer_of(options.layers.begin(),
                                                        options.layers.end());
  sqlite::Transaction tx(d);

  sqlite::Statement ins_entity = d.prepare(
      "INSERT OR REPLACE INTO entities (id, label, type, sigil, layer, refs, fields_json, "
      "commit_sha, time) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  std::optional<sqlite::Statement> ins_fts;
  // The optional stays empty without full-text support, because preparing an insert into a missing
  // table would throw.
  if (fts_) {
    ins_fts = d.prepare("INSERT INTO entities_fts (id, label, fields) VALUES (?1, ?2, ?3)");
  }
  sqlite::Statement ins_posting =
      d.prepare("INSERT INTO sparse_postings (term, entity_id, weight) VALUES (?1, ?2, ?3)");
  size_t n = 0;
  for (const auto& [name, e] : doc.entities) {
    // The name keys the document, but this id keys the rows: the full-text rows, postings and
    // embeddings below use the same e.id().
    const std::string id = e.id();
    ins_entity.reset();
    ins_entity.bind(1, id).bind(2, e.name).bind(3, e.type).bind(4, e.sigil);
    // A type without a layer in the options is stored with NULL, which keeps it distinct from a
    // layer named "".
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
    ++n;
  }
  if (options.sparse) {
    // Written in term order (entity order within a term, as the scoring reads them), so
    // the term index fills its pages instead of splitting them.
    struct Posting {
      // Points into `postings`, which must stay unchanged until the rows are written; this avoids
      // copying each term.
      const std::string* term;
      size_t entity;
      double weight;
    };
    std::vector<Posting> rows;
    std::vector<std::string> ids;
    ids.reserve(doc.entities.size());
    for (const auto& [name, e] : doc.entities) ids.push_back(e.id());
    for (size_t i = 0; i < postings.size(); ++i) {
      for (const auto& [term, weight] : postings[i]) {
        // Keeps the rule that every stored weight is above 0, even if an encoder returns a zero or
        // negative one.
        if (weight > 0) rows.push_back({&term, i, weight});
      }
    }
    // The rows are collected entity by entity, so a stable sort keeps entity order within a term.
    // With entity 0 holding b and a, and entity 1 holding a, the rows (b,0), (a,0), (a,1) become
    // (a,0), (a,1), (b,0).
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Posting& a, const Posting& b) { return *a.term < *b.term; });
    for (const Posting& p : rows) {
      ins_posting.reset();
      ins_posting.bind(1, *p.term).bind(2, ids[p.entity]).bind(3, p.weight).run();
    }
  }

  sqlite::Statement ins_edge = d.prepare(
      "INSERT INTO edges (src, dst, role, kind, commit_sha, time) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (const ZMDEdge& edge : doc.edges) {
    // The role is normalised before the lookup, so " Foo " and "foo" are stored alike and get the
    // same kind: "knowing" for a role in DAG_ROLES, "subject" for any other, an empty one
    // included. stats() counts on this exact "knowing" text.
    std::string role = lower_unicode(trim(edge.label));
    const char* kind = table_contains(DAG_ROLES, role) ? "knowing" : "subject";
    ins_edge.reset();
    ins_edge.bind(1, edge.source).bind(2, edge.target).bind(3, role).bind(4, kind);
    ins_edge.bind(5, options.commit_sha).bind(6, time).run();
  }

  if (!options.layers.empty()) {
    sqlite::Statement ins_type =
        d.prepare("INSERT OR REPLACE INTO schema_types (key, layer) VALUES (?1, ?2)");
    // Only key and layer are given, so label, sigil and color are NULL, also where this replaces
    // an earlier row for the type.
    for (const auto& [type, layer] : options.layers) {
      ins_type.reset();
      ins_type.bind(1, type).bind(2, layer).run();
    }
  }
  if (!options.shards.empty()) {
    sqlite::Statement ins_shard = d.prepare(
        "INSERT OR REPLACE INTO zmd_source (shard_id, content, commit_sha, time) "
        "VALUES (?1, ?2, ?3, ?4)");
    // The source texts are stored as given under their shard id; a shard already in the pack is
    // replaced.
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
      // Relies on this loop visiting the entities in the order in which their texts were encoded;
      // `i` advances once per entity.
      const std::vector<float>& v = vectors[i++];
      std::string blob = encode_vector(v);
      ins_vec.reset();
      ins_vec.bind(1, e.id()).bind(2, static_cast<int64_t>(v.size()));
      ins_vec.bind_blob(3, blob.data(), blob.size()).run();
    }
    // Records which encoder made the vectors, since queries must use the same one. It is written
    // even when the document has no entities.
    d.cached(kManifestUpsert).bind(1, "dense_model").bind(2, options.dense->name()).run();
  }

  // Runs inside the transaction, so it sees the rows just inserted. It counts the table and not
  // the document: two entities with the same id replace each other and count once.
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
  // What was remembered about the indexes may no longer hold after the commit, so it is dropped
  // while the lock is still held, before another call can use it.
  has_sparse_.reset();
  has_dense_.reset();
  vectors_.reset();
}

// Rebuilds names, types, sigils, reference counts, fields and edges; layers, commit ids and times
// are not carried back into the document.
ZMDDocument ZepholPack::to_document() {
  MutexLock lock(mu_);
  sqlite::Database& d = db();
  ZMDDocument doc;
  // Both queries read under one transaction, so a write from another connection between them
  // cannot yield edges that do not belong to the entities.
  sqlite::ReadTransaction read(d);
  {
    sqlite::Statement count = d.prepare("SELECT count(*) FROM entities");
    if (count.step()) doc.entities.reserve(static_cast<size_t>(count.int64(0)));
  }
  sqlite::Statement rows =
      d.prepare("SELECT label, type, sigil, refs, fields_json FROM entities");
  while (rows.step()) {
    ZMDEntity e;
    e.name = rows.is_null(0) ? std::string() : rows.text(0);
    if (e.name.empty()) continue;  // a row of someone else's pack that names nothing
    e.type = rows.is_null(1) ? "entity" : rows.text(1);
    if (!rows.is_null(2)) e.sigil = rows.text(2);
    e.references = rows.is_null(3) ? 0 : rows.int64(3);
    std::string text = rows.is_null(4) ? std::string() : rows.text(4);
    if (!text.empty() && !read_flat_object(text, e.fields)) {
      // The quick reader may have stored some pairs before giving up; without this they would mix
      // with the result of the full reader.
      e.fields.clear();
      // The text may come from anyone: bounded nesting, and values dumped with
      // invalid UTF-8 replaced rather than thrown on.
      ojson fields = parse_json_or_discarded(text);
      // Values that are not strings become their JSON text, so 3 gives "3" and [1,2] gives
      // "[1,2]". Text that does not parse, or is not an object, leaves the entity without fields.
      if (fields.is_object()) {
        for (const auto& [key, value] : fields.items()) {
          e.fields.insert_or_assign(key, value.is_string() ? value.get<std::string>()
                                                           : dump_compact(value));
        }
      }
    }
    // Copied first because `e` is moved in the same call that needs the key. Rows with the same
    // label collapse into one entry, the last one read.
    std::string key = e.name;
    doc.entities.insert_or_assign(std::move(key), std::move(e));
  }
  sqlite::Statement edges = d.prepare("SELECT src, dst, role FROM edges");
  while (edges.step()) {
    ZMDEdge edge;
    edge.source = edges.text(0);
    edge.target = edges.text(1);
    edge.label = edges.is_null(2) ? "" : edges.text(2);
    // The table has no direction column, so each edge comes back as "forward" from src to dst.
    edge.direction = "forward";
    doc.edges.push_back(std::move(edge));
  }
  return doc;
}

// Takes no lock itself: to_document() holds it while reading, and the graph is built after it is
// released. The result is independent of the pack and outlives close().
std::shared_ptr<const GraphIndex> ZepholPack::hydrate() {
  return std::make_shared<const GraphIndex>(to_document());
}

ojson ZepholPack::stats() {
  MutexLock lock(mu_);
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
    // A pack that records no version gives JSON null here, not an error.
    out["format_version"] = (stmt.step() && !stmt.is_null(0)) ? ojson(stmt.text(0)) : ojson();
    // The cached statement is shared with manifest_get(); resetting it ends its read before the
    // counts run.
    stmt.reset();
  }
  out["entities"] = count("SELECT count(*) FROM entities");
  out["edges"] = count("SELECT count(*) FROM edges");
  // A subset of "edges", chosen by the kind that materialize() stored with each edge.
  out["knowing_edges"] = count("SELECT count(*) FROM edges WHERE kind = 'knowing'");
  out["fts"] = fts_;
  return out;
}

}  // namespace zephol
