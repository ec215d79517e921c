/*
 * Wraps SQLite connections and prepared statements in owning objects that turn failing result
 * codes into Error. A Database hands out statements, either fresh ones owned by the caller or
 * cached ones it keeps; the caller binds values, steps through rows and reads columns. Two guards
 * cover transactions: one for reads that joins a transaction already open, and one for writes that
 * rolls back unless committed. Parameters count from 1 and columns from 0, as in SQLite itself.
 */
#include "store/sqlite.h"

#include <sqlite3.h>

#include <utility>

#include "util/error.h"

namespace zephol::sqlite {
namespace {

// The connection's message is the more specific one; the generic text for the code serves when
// there is no connection.
[[noreturn]] void fail(sqlite3* db, int rc) {
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw Error(message);
}

}  // namespace

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

// The source is left with null handles, so its destructor does not finalise the statement a second
// time.
Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away before the
// statement runs.
Statement& Statement::bind(int index, std::string_view text) {
  int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

Statement& Statement::bind(int index, int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

Statement& Statement::bind(int index, double value) {
  int rc = sqlite3_bind_double(stmt_, index, value);
  if (rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

Statement& Statement::bind_blob(int index, const void* data, size_t size) {
  int rc = sqlite3_bind_blob(stmt_, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

Statement& Statement::bind_null(int index) {
  int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) fail(db_, rc);
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Rewind so that a cached statement is usable again after a failure.
  std::string message = sqlite3_errmsg(db_);
  sqlite3_reset(stmt_);
  throw Error(message);
}

// Runs to the end and discards any rows, for statements used only for their effect.
void Statement::run() {
  while (step()) {
  }
}

// Resetting alone keeps the old bindings, so they are cleared too; a parameter left unbound then
// reads as NULL and not as the previous call's value.
void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// NULL reads as an empty string, so is_null is needed to tell them apart. The text is fetched
// before its length because fetching may convert the value, and using the length preserves
// embedded zero bytes.
std::string Statement::text(int column) const {
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::vector<uint8_t> Statement::blob(int column) const {
  const void* p = sqlite3_column_blob(stmt_, column);
  int n = sqlite3_column_bytes(stmt_, column);
  // SQLite returns a null pointer for an empty blob as well as for NULL; both become an empty
  // vector.
  if (!p || n <= 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(bytes, bytes + n);
}

namespace {

// Opens a connection with SQLite's own message on failure, plain result codes and a busy
// wait.
sqlite3* open_connection(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  // FULLMUTEX serialises the single calls on a connection shared by threads; it does not group a
  // bind, step and read into one unit.
  int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // A failed open can still yield a handle that must be closed, and the message is copied first
    // because it belongs to that handle.
    sqlite3_close_v2(db);
    throw Error(message);
  }
  sqlite3_extended_result_codes(db, 0);
  // Waits up to 5000 milliseconds for another connection's lock before reporting busy.
  sqlite3_busy_timeout(db, 5000);
  return db;
}

}  // namespace

// A negative cache_size counts KiB, so this is 32 MiB of cache, with 256 MiB of mapping. The
// result is ignored because the settings only affect speed.
std::unique_ptr<Database> Database::open(const std::string& path) {
  sqlite3* db = open_connection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  // A larger page cache and memory-mapped reads keep repeated searches off the read path.
  sqlite3_exec(db, "PRAGMA cache_size = -32768; PRAGMA mmap_size = 268435456;", nullptr, nullptr,
               nullptr);
  return std::unique_ptr<Database>(new Database(db));
}

std::unique_ptr<Database> Database::open_untrusted(const std::string& path) {
  // Read-only and without CREATE: a missing path fails instead of leaving a new file.
  sqlite3* db = open_connection(path, SQLITE_OPEN_READONLY);
  // A file from someone else: its schema may not run functions with side effects, and
  // nothing may alter the file through shadow tables or the schema.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  // Limits a single string, blob or row to 64 MiB; a larger one gives an error.
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 64 * 1024 * 1024);
  return std::unique_ptr<Database>(new Database(db));
}

Database::~Database() {
  cache_.clear();  // statements are finalised before the connection closes
  // If a caller still holds a prepared statement, close_v2 puts off the real close until that
  // statement is finalised.
  sqlite3_close_v2(db_);
}

void Database::exec(const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string message = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw Error(message);
  }
}

Statement Database::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) fail(db_, rc);
  return Statement(db_, stmt);
}

// Compiles each SQL text once. Asking for the same text again rewinds and unbinds the shared
// statement, so a caller must finish with its rows before anything else requests that SQL.
Statement& Database::cached(const char* sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) fail(db_, rc);
    it = cache_.emplace(sql, std::make_unique<Statement>(db_, stmt)).first;
  } else {
    it->second->reset();
  }
  return *it->second;
}

// Temporary objects are listed in a catalogue of their own. The type is not filtered, so index
// names match as well.
bool Database::has_table(std::string_view name, std::string_view schema) {
  std::string sql = schema == "temp"
                        ? "SELECT 1 FROM sqlite_temp_master WHERE name = ?1 LIMIT 1"
                        : "SELECT 1 FROM sqlite_master WHERE name = ?1 LIMIT 1";
  Statement stmt = prepare(sql);
  stmt.bind(1, name);
  return stmt.step();
}

// SQLite leaves autocommit mode between BEGIN and the matching COMMIT or ROLLBACK.
bool Database::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

// SQLite rejects a nested BEGIN, so inside an open transaction this guard stays inactive and
// leaves ending it to the owner.
ReadTransaction::ReadTransaction(Database& db) : db_(db) {
  if (!db_.in_transaction()) {
    db_.cached("BEGIN").run();
    active_ = true;
  }
}

// A destructor must not throw, so a failed COMMIT falls back to ROLLBACK and errors are swallowed.
ReadTransaction::~ReadTransaction() {
  if (!active_) return;
  try {
    db_.cached("COMMIT").run();
  } catch (...) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
    }
  }
}

// Unlike the read guard, this throws if a transaction is already open.
Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN"); }

Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  // Set only after COMMIT succeeds; if it throws, the destructor still rolls back.
  done_ = true;
}

}  // namespace zephol::sqlite
