// The one adapter over the SQLite C API. It owns connection and statement handles with
// RAII and turns every failing return code into zephol::Error carrying SQLite's message.
// Nothing else in the engine calls sqlite3_* directly.
//
// SQL text is always a constant of the caller; values only ever travel as bound
// parameters.
//
// Thread-safety: a Database and its statements belong to one thread at a time; callers
// that share one (ZepholPack) serialise access with their own lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zephol::sqlite {

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1, as in SQLite.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, double value);
  Statement& bind_blob(int index, const void* data, size_t size);
  Statement& bind_null(int index);

  // Advances to the next row: true while a row is available, false when done.
  bool step();
  // Runs the statement to completion (for writes).
  void run();
  // Clears the bindings and rewinds, ready for reuse.
  void reset();

  bool is_null(int column) const;
  std::string text(int column) const;
  int64_t int64(int column) const;
  double real(int column) const;
  std::vector<uint8_t> blob(int column) const;

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  // Opens (or creates) the database file. Fails with SQLite's message.
  static std::unique_ptr<Database> open(const std::string& path);
  // Opens an existing file from outside (a received pack) read-only, never creating it,
  // in defensive mode with an untrusted schema and bounded value sizes.
  static std::unique_ptr<Database> open_untrusted(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs one or more statements that take no parameters (schema, transactions).
  void exec(const char* sql);
  // Compiles a new statement.
  Statement prepare(std::string_view sql);
  // A compiled statement kept for the connection's lifetime, reset before it is handed out.
  // The reference stays valid until the Database is destroyed.
  Statement& cached(const char* sql);

  // True when sqlite_master (of `schema`) holds a table or virtual table with this name.
  bool has_table(std::string_view name, std::string_view schema = "main");
  // True while a transaction is open on this connection.
  bool in_transaction() const;

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  std::unordered_map<const char*, std::unique_ptr<Statement>> cache_;
};

// Holds one read transaction across several queries, so that the file lock is taken once
// rather than once per statement. Ends with COMMIT (or ROLLBACK when unwinding).
class ReadTransaction {
 public:
  explicit ReadTransaction(Database& db);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  Database& db_;
  bool active_ = false;
};

// Groups writes: BEGIN on construction, ROLLBACK on destruction unless commit() ran.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace zephol::sqlite
