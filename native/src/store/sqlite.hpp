#pragma once
// A small RAII wrapper over the SQLite C API: one connection, prepared statements with
// numbered parameters, checked column reads. Failures throw DbError with SQLite's own
// message text.
#include "core/error.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace korvel::store {

struct DbError : Exception {
  using Exception::Exception;
};

class StatementCache;

class Statement {
public:
  ~Statement();
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1 (?1, ?2, ...).
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t value);
  Statement& bind_opt(int index, const std::optional<std::string>& text); // NULL when absent
  // Bytes as a BLOB; an empty value is an empty BLOB, never NULL.
  Statement& bind_blob(int index, const std::optional<std::string>& bytes);
  // Binds without a copy: `bytes` must outlive the statement's next run (outbox rows
  // carry whole files).
  Statement& bind_blob_view(int index, std::optional<std::string_view> bytes);

  // Runs to the next row: true while a row is there, false when done.
  bool step();
  // Runs a statement that yields no rows.
  void run();
  // Makes the statement ready to run again with new bindings.
  void reset();

  // Column reads (from 0); a value of another type (NULL included, where the field is
  // not optional) throws DbError naming the column.
  std::string text(int col);
  std::optional<std::string> opt_text(int col);
  std::int64_t int64(int col);
  std::optional<std::string> opt_blob(int col);

private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt, StatementCache* home) : db_(db), stmt_(stmt), home_(home) {}
  // NULL when absent; `copy` false binds without a copy.
  Statement& bind_bytes(int index, std::optional<std::string_view> bytes, bool copy);
  [[noreturn]] void fail() const;
  [[noreturn]] void wrong_type(int col, int type, const char* expected) const;

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  // Set for a statement lent by its connection: it goes back, reset, instead of being
  // finalized.
  StatementCache* home_ = nullptr;
};

class Connection {
public:
  Connection() = default;
  // SQLITE_OPEN_READWRITE | CREATE | URI | NOMUTEX; extended result codes; 5 s busy timeout.
  explicit Connection(const std::string& path);
  ~Connection();
  Connection(Connection&& o) noexcept;
  Connection& operator=(Connection&& o) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* get() const { return db_; }
  // Runs a batch of statements without parameters.
  void exec(std::string_view sql);
  // The statement for `sql`, compiled once per connection and reused: the store's
  // statements are few and fixed, and compiling them on every call showed in profiles.
  Statement prepare(std::string_view sql);
  std::int64_t last_insert_rowid() const;
  // Rows changed by the last statement.
  int changes() const;

private:
  void close() noexcept;

  sqlite3* db_ = nullptr;
  std::unique_ptr<StatementCache> cache_;
};

// BEGIN IMMEDIATE ... COMMIT; rolled back when left without commit().
class Transaction {
public:
  explicit Transaction(Connection& c);
  ~Transaction();
  void commit();

private:
  Connection& c_;
  bool done_ = false;
};

} // namespace korvel::store
