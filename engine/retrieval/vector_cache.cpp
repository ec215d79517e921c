#include "retrieval/vector_cache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>

#include "store/sqlite.h"
#include "store/vector_blob.h"
#include "util/crypto.h"
#include "util/error.h"
#include "util/log.h"

namespace zephol {
namespace {

// `day` (days since 1970) is when a vector was last asked for: vectors no index asked for
// in kKeepDays (texts edited away, spaces deleted) are dropped, so the file does not grow
// without end and forgets what no space holds any more.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS vectors (model TEXT NOT NULL, digest TEXT NOT NULL,"
    " dim INTEGER NOT NULL, vec BLOB NOT NULL, day INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (model, digest)) WITHOUT ROWID;";
constexpr const char* kLookup = "SELECT dim, vec, day FROM vectors WHERE model = ?1 AND digest = ?2";
constexpr const char* kStore =
    "INSERT OR REPLACE INTO vectors (model, digest, dim, vec, day) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kTouch = "UPDATE vectors SET day = ?3 WHERE model = ?1 AND digest = ?2";
constexpr const char* kForget = "DELETE FROM vectors WHERE day < ?1";
constexpr int64_t kKeepDays = 60;

int64_t today() {
  return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::hours>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count() /
                              24);
}

// Texts are embedded in slices of this many, so progress can be reported between them
// and what is done is stored even when a later slice fails.
constexpr size_t kSlice = 256;

class CachedDenseEncoder final : public DenseEncoder {
 public:
  CachedDenseEncoder(std::shared_ptr<const DenseEncoder> inner, std::filesystem::path file,
                     EmbedProgress progress)
      : inner_(std::move(inner)), file_(std::move(file)), progress_(std::move(progress)) {}

  const std::string& name() const override { return inner_->name(); }
  std::vector<float> encode_one(const std::string& text) const override { return inner_->encode_one(text); }

  std::vector<std::vector<float>> encode(const std::vector<std::string>& texts) const override {
    std::vector<std::vector<float>> out(texts.size());
    std::vector<std::string> digests(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) digests[i] = crypto::to_hex(crypto::sha256(texts[i]));

    std::unique_ptr<sqlite::Database> db = open_cache();
    std::vector<size_t> missing;
    const int64_t day = today();
    std::vector<size_t> stale;  // found, but last asked for on an earlier day
    if (db) {
      try {
        sqlite::ReadTransaction read(*db);
        sqlite::Statement& lookup = db->cached(kLookup);
        for (size_t i = 0; i < texts.size(); ++i) {
          lookup.reset();
          lookup.bind(1, inner_->name()).bind(2, digests[i]);
          if (lookup.step()) {
            std::vector<float> v = decode_vector(lookup.blob(1));
            if (static_cast<int64_t>(v.size()) == lookup.int64(0) && !v.empty()) {
              out[i] = std::move(v);
              if (lookup.int64(2) < day) stale.push_back(i);
            }
          }
        }
        lookup.reset();
      } catch (const Error& e) {
        log_line("vector cache " + file_.string() + " unreadable, embedding every text: " + e.what());
        for (auto& v : out) v.clear();
        stale.clear();
        db.reset();
      }
    }
    if (db && !stale.empty()) touch(*db, stale, digests, day);
    // Equal texts are embedded once.
    std::unordered_map<std::string, size_t> first_of;
    std::vector<size_t> copies;
    for (size_t i = 0; i < texts.size(); ++i) {
      if (!out[i].empty()) continue;
      if (first_of.emplace(digests[i], i).second)
        missing.push_back(i);
      else
        copies.push_back(i);
    }
    const bool report = progress_ && missing.size() >= kEmbedProgressFrom;
    if (report)
      progress_("embedding " + std::to_string(missing.size()) + " of " + std::to_string(texts.size()) +
                " texts with " + inner_->name() + " (" + std::to_string(texts.size() - missing.size() - copies.size()) +
                " kept from earlier indexes)");
    for (size_t start = 0; start < missing.size(); start += kSlice) {
      const size_t end = std::min(missing.size(), start + kSlice);
      std::vector<std::string> slice;
      slice.reserve(end - start);
      for (size_t j = start; j < end; ++j) slice.push_back(texts[missing[j]]);
      std::vector<std::vector<float>> vectors = inner_->encode(slice);
      if (vectors.size() != slice.size())
        throw Error("dense encoder returned " + std::to_string(vectors.size()) + " vectors for " +
                    std::to_string(slice.size()) + " texts");
      for (size_t j = start; j < end; ++j) out[missing[j]] = std::move(vectors[j - start]);
      if (db) store(*db, missing, start, end, digests, out);
      if (report) {
        char line[128];
        std::snprintf(line, sizeof line, "embedded %zu of %zu texts (%d%%)", end, missing.size(),
                      static_cast<int>(100 * end / missing.size()));
        progress_(line);
      }
    }
    for (size_t i : copies) out[i] = out[first_of.at(digests[i])];
    return out;
  }

 private:
  // The cache's connection, or nullptr when it cannot be had. A file that is no cache
  // (damaged, or not a database at all) is only a cache: it is replaced by an empty one.
  std::unique_ptr<sqlite::Database> open_cache() const {
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        auto db = sqlite::Database::open(file_.string());
        db->exec(kSchema);
        (void)db->prepare(kLookup);  // a file of another layout fails here
        return db;
      } catch (const Error& e) {
        std::error_code ec;
        const std::string why = e.what();
        const bool damaged = why.find("file is not a database") != std::string::npos ||
                             why.find("malformed") != std::string::npos ||
                             why.find("no such column") != std::string::npos;
        if (attempt == 0 && damaged && std::filesystem::is_regular_file(file_, ec)) {
          log_line("vector cache " + file_.string() + " is damaged (" + e.what() + "); starting it afresh");
          for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(file_.string() + suffix, ec);
          continue;
        }
        log_line("vector cache " + file_.string() + " unavailable, embedding every text: " + e.what());
        return nullptr;
      }
    }
    return nullptr;
  }

  // Marks found vectors as asked for today and drops those nobody asked for in kKeepDays;
  // runs at most once a day per vector, so repeated rebuilds write nothing here.
  void touch(sqlite::Database& db, const std::vector<size_t>& found, const std::vector<std::string>& digests,
             int64_t day) const {
    try {
      sqlite::Transaction tx(db);
      sqlite::Statement& mark = db.cached(kTouch);
      for (size_t i : found) {
        mark.reset();
        mark.bind(1, inner_->name()).bind(2, digests[i]).bind(3, day).run();
      }
      mark.reset();
      sqlite::Statement& forget = db.cached(kForget);
      forget.bind(1, day - kKeepDays).run();
      forget.reset();
      tx.commit();
    } catch (const Error& e) {
      log_line("vector cache " + file_.string() + " not updated: " + e.what());
    }
  }

  void store(sqlite::Database& db, const std::vector<size_t>& missing, size_t start, size_t end,
             const std::vector<std::string>& digests, const std::vector<std::vector<float>>& out) const {
    try {
      sqlite::Transaction tx(db);
      sqlite::Statement& put = db.cached(kStore);
      for (size_t j = start; j < end; ++j) {
        const std::vector<float>& v = out[missing[j]];
        const std::string blob = encode_vector(v);
        put.reset();
        put.bind(1, inner_->name()).bind(2, digests[missing[j]]).bind(3, static_cast<int64_t>(v.size()));
        put.bind_blob(4, blob.data(), blob.size()).bind(5, today()).run();
      }
      put.reset();
      tx.commit();
    } catch (const Error& e) {
      // Losing the cache only costs time at the next rebuild.
      log_line("vector cache " + file_.string() + " not written: " + e.what());
    }
  }

  std::shared_ptr<const DenseEncoder> inner_;
  std::filesystem::path file_;
  EmbedProgress progress_;
};

}  // namespace

std::shared_ptr<const DenseEncoder> with_vector_cache(std::shared_ptr<const DenseEncoder> encoder,
                                                      std::filesystem::path cache_file,
                                                      EmbedProgress progress) {
  if (!encoder) return nullptr;
  return std::make_shared<CachedDenseEncoder>(std::move(encoder), std::move(cache_file), std::move(progress));
}

}  // namespace zephol
