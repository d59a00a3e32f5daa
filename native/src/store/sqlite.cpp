/*
 * Wraps SQLite handles so that connections, statements and transactions clean up after themselves
 * and errors arrive as DbError. `prepare` lends a compiled statement from the connection's cache
 * or compiles one; when the Statement is destroyed it goes back to the cache, reset and unbound.
 * Statements therefore have to be gone before their connection is closed, moved over or destroyed,
 * because the cache they return to goes with it.
 */
#include "store/sqlite.hpp"

#include <sqlite3.h>

#include <unordered_map>
#include <vector>

namespace korvel::store {

// Compiled statements of one connection that are not lent out, by SQL text. A
// statement in use is taken out of its list, so the same SQL can run nested.
class StatementCache {
public:
  ~StatementCache() {
    // Reaches only idle statements; one still lent out is in no list and would not be finalized
    // here.
    for (auto& [sql, idle] : idle_)
      for (sqlite3_stmt* s : idle) sqlite3_finalize(s);
  }
  sqlite3_stmt* take(std::string_view sql) {
    // Null means that every statement for this text is lent out or none was compiled yet;
    // `prepare` then compiles another, and the list later holds both.
    auto it = idle_.find(std::string(sql));
    if (it == idle_.end() || it->second.empty()) return nullptr;
    sqlite3_stmt* s = it->second.back();
    it->second.pop_back();
    return s;
  }
  // Lists never move once made (map nodes are stable), so each statement keeps its own.
  void adopt(std::string_view sql, sqlite3_stmt* s) { home_of_[s] = &idle_[std::string(sql)]; }
  void give_back(sqlite3_stmt* s) {
    // Resetting ends the statement's run, so an idle statement does not hold a read open. Clearing
    // the bindings drops pointers bound without a copy, whose bytes may be freed soon after.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    home_of_.at(s)->push_back(s);
  }

private:
  std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
  std::unordered_map<sqlite3_stmt*, std::vector<sqlite3_stmt*>*> home_of_;
};

// ---- Statement ---------------------------------------------------------------------

Statement::Statement(Statement&& o) noexcept : db_(o.db_), stmt_(o.stmt_), home_(o.home_) {
  // The moved-from object must not return the statement too: with a null `stmt_` its destructor
  // does nothing, and the statement enters the idle list once.
  o.stmt_ = nullptr;
  o.home_ = nullptr;
}

Statement::~Statement() {
  if (!stmt_) return;
  if (home_) home_->give_back(stmt_);
  else sqlite3_finalize(stmt_);
}

void Statement::fail() const { throw DbError(sqlite3_errmsg(db_)); }

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text at once, so callers may bind temporaries.
  if (sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) fail();
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail();
  return *this;
}

Statement& Statement::bind_opt(int index, const std::optional<std::string>& text) {
  if (!text) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail();
    return *this;
  }
  return bind(index, std::string_view(*text));
}

Statement& Statement::bind_blob(int index, const std::optional<std::string>& bytes) {
  return bind_bytes(index, bytes ? std::optional<std::string_view>(*bytes) : std::nullopt, true);
}

Statement& Statement::bind_blob_view(int index, std::optional<std::string_view> bytes) {
  return bind_bytes(index, bytes, false);
}

Statement& Statement::bind_bytes(int index, std::optional<std::string_view> bytes, bool copy) {
  int rc;
  if (!bytes) rc = sqlite3_bind_null(stmt_, index);
  else if (bytes->empty()) rc = sqlite3_bind_zeroblob(stmt_, index, 0); // a pointer-less blob would read as NULL
  else rc = sqlite3_bind_blob64(stmt_, index, bytes->data(), bytes->size(), copy ? SQLITE_TRANSIENT : SQLITE_STATIC);
  if (rc != SQLITE_OK) fail();
  return *this;
}

bool Statement::step() {
  // Any code other than a row or the end is thrown, a lock still busy after the timeout included,
  // so false means only that the statement finished.
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail();
}

void Statement::run() {
  while (step()) {}
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void Statement::wrong_type(int col, int type, const char* expected) const {
  // Indexed by SQLite's type codes, 1 for integer to 5 for null; anything outside that range shows
  // as "?". A NULL read through `text` thus reports "holds Null where Text was expected".
  static const char* names[] = {"?", "Integer", "Real", "Text", "Blob", "Null"};
  const char* name = sqlite3_column_name(stmt_, col);
  throw DbError("column " + std::string(name ? name : "?") + " (index " + std::to_string(col) + ") holds " +
                names[type >= 1 && type <= 5 ? type : 0] + " where " + expected + " was expected");
}

std::string Statement::text(int col) {
  // Checked before the value is fetched, because `sqlite3_column_text` would quietly convert a
  // number to text and the mismatch would go unnoticed.
  const int type = sqlite3_column_type(stmt_, col);
  if (type != SQLITE_TEXT) wrong_type(col, type, "Text");
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  // The byte count is asked for after the text pointer, so it is the length of the UTF-8 form, and
  // text with embedded zero bytes keeps its full length.
  return std::string(p ? p : "", size_t(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::string> Statement::opt_text(int col) {
  if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return std::nullopt;
  return text(col);
}

std::int64_t Statement::int64(int col) {
  const int type = sqlite3_column_type(stmt_, col);
  if (type != SQLITE_INTEGER) wrong_type(col, type, "Integer");
  return sqlite3_column_int64(stmt_, col);
}

std::optional<std::string> Statement::opt_blob(int col) {
  const int type = sqlite3_column_type(stmt_, col);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_BLOB) wrong_type(col, type, "Blob");
  auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
  const auto n = size_t(sqlite3_column_bytes(stmt_, col));
  // SQLite gives a null pointer for an empty blob. It becomes an empty string, which stays
  // distinct from the nullopt of a NULL column.
  return std::string(p ? p : "", p ? n : 0);
}

// ---- Connection --------------------------------------------------------------------

Connection::Connection(const std::string& path) {
  // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
  // the same time; users have to take turns.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle that holds the message, so the text is copied
    // before the handle is closed.
    std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(msg);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 5000);
}

Connection::Connection(Connection&& o) noexcept : db_(o.db_), cache_(std::move(o.cache_)) { o.db_ = nullptr; }

Connection::~Connection() { close(); }

// Cached statements are finalized first: a connection with live statements stays open.
void Connection::close() noexcept {
  cache_.reset();
  sqlite3_close(db_);
  db_ = nullptr;
}

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    close();
    db_ = o.db_;
    cache_ = std::move(o.cache_);
    o.db_ = nullptr;
  }
  return *this;
}

Statement Connection::prepare(std::string_view sql) {
  if (!cache_) cache_ = std::make_unique<StatementCache>();
  if (sqlite3_stmt* s = cache_->take(sql)) return Statement(db_, s, cache_.get());
  sqlite3_stmt* s = nullptr;
  // Only the first statement in `sql` is compiled, since the pointer to the remaining text is not
  // asked for. Batches belong in `exec`.
  if (sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    throw DbError(sqlite3_errmsg(db_));
  }
  // Empty or comment-only SQL compiles without an error but gives no statement, and a null must
  // not enter the cache.
  if (!s) throw DbError("the SQL text holds no statement");
  cache_->adopt(sql, s);
  return Statement(db_, s, cache_.get());
}

void Connection::exec(std::string_view sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw DbError(msg);
  }
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

int Connection::changes() const { return sqlite3_changes(db_); }

// ---- Transaction -------------------------------------------------------------------

Transaction::Transaction(Connection& c) : c_(c) { c_.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  // Calls SQLite directly because `exec` throws and this may run while another exception unwinds.
  // The result is ignored.
  if (!done_) sqlite3_exec(c_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  c_.exec("COMMIT");
  // Set only after COMMIT succeeds; if it throws, for instance on a full disk, the destructor
  // still rolls back.
  done_ = true;
}

} // namespace korvel::store
