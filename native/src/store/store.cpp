/*
 * Keeps the sync state in one SQLite database: the links from games to folders, the manifest of
 * hashes known to be in step with the cloud, the outbox of changes waiting to be sent, and
 * settings. Opening sets up the connection and schema and, in WAL mode, starts background
 * checkpoints. The data methods then share that single connection through `locked`, which makes
 * threads take turns and turns a DbError into the Error that callers expect. Outbox rows are
 * queued by `enqueue_outbox`, read by `drain_outbox` and stay until `delete_outbox` removes them.
 */
#include "store/store.hpp"

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/os_error.hpp"

#include <ctime>
#include <type_traits>

namespace korvel::store {
namespace {

// Run at every open, so each statement has to accept a database that already has its tables. IF
// NOT EXISTS leaves an existing table as it is: a column added here would not reach older
// databases without a separate ALTER TABLE. AUTOINCREMENT keeps outbox ids from being reused after
// a delete, so id order is insertion order and an old id cannot come to name a newer row.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS links (
  game_id TEXT PRIMARY KEY,
  engine_game_name TEXT NOT NULL,
  local_path TEXT NOT NULL,
  created_at TEXT NOT NULL,
  last_synced_at TEXT
);
CREATE TABLE IF NOT EXISTS outbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  game_id TEXT NOT NULL,
  op TEXT NOT NULL,
  path TEXT NOT NULL,
  encoding TEXT,
  content_blob BLOB,
  expected_hash TEXT,
  created_at TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_outbox_game ON outbox(game_id);
CREATE TABLE IF NOT EXISTS synced_files (
  game_id TEXT NOT NULL,
  path TEXT NOT NULL,
  hash TEXT NOT NULL,
  PRIMARY KEY (game_id, path)
);
CREATE TABLE IF NOT EXISTS app_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql";

// `read_link` reads these by position, 0 to 4, so the order here and there must change together.
constexpr std::string_view kLinkColumns = "game_id, engine_game_name, local_path, created_at, last_synced_at";

GameLink read_link(Statement& s) {
  GameLink l;
  l.game_id = s.text(0);
  l.engine_game_name = s.text(1);
  l.local_path = s.text(2);
  l.created_at = s.text(3);
  l.last_synced_at = s.opt_text(4);
  return l;
}

// Switches to WAL; answers whether the database is in WAL mode now.
bool journal_mode_is_wal(Connection& c) {
  auto s = c.prepare("PRAGMA journal_mode=WAL");
  return s.step() && s.text(0) == "wal";
}

std::shared_ptr<Store> open_connection(const std::string& path, bool file_backed) {
  try {
    Connection c(path);
    bool wal = false;
    if (file_backed) {
      // Each statement would otherwise be its own synced commit (milliseconds each on
      // a laptop disk). WAL with NORMAL stays consistent after a crash; failing to
      // switch (an odd file system) only costs speed.
      try {
        wal = journal_mode_is_wal(c);
        c.exec("PRAGMA synchronous=NORMAL");
      } catch (const DbError&) {}
    }
    c.exec(kSchema);
    auto store = std::make_shared<Store>(std::move(c));
    // Started after the schema is in place, and only in WAL mode, as without a log there is
    // nothing to checkpoint. An in-memory database skips all this, since a second connection to it
    // would open a separate empty one.
    if (wal) store->checkpoint_in_background(path);
    return store;
  } catch (const DbError& e) { throw Error(e.what()); }
}

} // namespace

boost::json::object to_json(const GameLink& link) {
  boost::json::object o;
  o["game_id"] = link.game_id;
  o["engine_game_name"] = link.engine_game_name;
  o["local_path"] = link.local_path;
  o["created_at"] = link.created_at;
  o["last_synced_at"] = json::or_null(link.last_synced_at);
  return o;
}

std::string rfc3339(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // Rounding down rather than toward zero keeps the remainder at 0 or above, also for times before
  // 1970, so the fraction never gets a minus sign.
  const auto secs = floor<seconds>(t);
  const auto ns = duration_cast<nanoseconds>(t - secs).count();
  const std::time_t tt = system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string out = buf;
  if (ns != 0) {
    char frac[32];
    // Uses the shortest of 3, 6 or 9 digits that loses nothing, coarsest first: 500000000 ns gives
    // ".500", 250000 ns is no whole millisecond and gives ".000250", and 1 ns gives ".000000001".
    // A whole second has no fraction at all.
    if (ns % 1000000 == 0) std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(ns / 1000000));
    else if (ns % 1000 == 0) std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(ns / 1000));
    else std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(ns));
    out += frac;
  }
  return out + "+00:00";
}

// ---- opening -------------------------------------------------------------------------

fs::path Store::database_path(const std::string& data_dir) {
  return fs::path(data_dir) / "Korvel" / "sync" / "state.db";
}

std::shared_ptr<Store> Store::open(const std::string& data_dir) {
  if (data_dir.empty()) throw Error("Cannot resolve app data directory");
  const auto file = database_path(data_dir);
  std::error_code ec;
  // Succeeds without an error when the folders already exist, so later opens pass through here
  // too.
  fs::create_directories(file.parent_path(), ec); // mode 0777, less the umask
  if (ec) throw Error(korvel::os_error_text(ec.value()));
  return open_file(file);
}

std::shared_ptr<Store> Store::open_file(const fs::path& file) { return open_connection(file.string(), true); }

std::shared_ptr<Store> Store::open_in_memory() { return open_connection(":memory:", false); }

Store::Store(Connection connection)
    : conn_(std::move(connection)), clock_([] { return std::chrono::system_clock::now(); }) {}

Store::~Store() { checkpointer_.reset(); } // before the connection it serves closes

void Store::checkpoint_in_background(const std::string& path) {
  // Installing the commit hook changes the connection, so the lock is held while the checkpointer
  // is built.
  auto lock = conn_.lock();
  checkpointer_ = std::make_unique<Checkpointer>(lock->get(), path);
}

// Runs `fn` under the lock. A database failure is answered as korvel::Error after the
// lock is released, so it does not poison; anything else escaping `fn` does.
template <class F>
auto Store::locked(F&& fn) -> decltype(fn(std::declval<Connection&>())) {
  using R = decltype(fn(std::declval<Connection&>()));
  // Carries the message out of the locked block, so that the Error is thrown only once the lock is
  // gone. Statements made inside `fn` are destroyed before that, so they return to the cache under
  // the lock.
  std::optional<std::string> failure;
  if constexpr (std::is_void_v<R>) {
    {
      auto lock = conn_.lock();
      try {
        fn(*lock);
      } catch (const DbError& e) { failure = e.what(); }
    }
    if (failure) throw Error(*failure);
  } else {
    // An optional lets the result be built inside the block and returned after it, without R
    // needing a default constructor.
    std::optional<R> result;
    {
      auto lock = conn_.lock();
      try {
        result.emplace(fn(*lock));
      } catch (const DbError& e) { failure = e.what(); }
    }
    if (failure) throw Error(*failure);
    return std::move(*result);
  }
}

std::string Store::now() const { return rfc3339(clock_()); }

void Store::with_connection_for_testing(const std::function<void(Connection&)>& fn) {
  auto lock = conn_.lock();
  // Skips `locked`, so a DbError from `fn` reaches the caller as it is, and escapes while the lock
  // is held.
  fn(*lock);
}

// ---- links ---------------------------------------------------------------------------

std::vector<GameLink> Store::list_links() {
  return locked([](Connection& c) {
    // Sorting the text also sorts by time: the stamps are all UTC, and the "+" of the offset sorts
    // before "." and the digits, so "05+00:00" comes before "05.500+00:00", and that before
    // "05.500250+00:00".
    auto s = c.prepare("SELECT " + std::string(kLinkColumns) + " FROM links ORDER BY created_at DESC");
    std::vector<GameLink> out;
    while (s.step()) out.push_back(read_link(s));
    return out;
  });
}

std::optional<GameLink> Store::get_link(std::string_view game_id) {
  return locked([&](Connection& c) -> std::optional<GameLink> {
    auto s = c.prepare("SELECT " + std::string(kLinkColumns) + " FROM links WHERE game_id = ?1");
    s.bind(1, game_id);
    if (!s.step()) return std::nullopt;
    return read_link(s);
  });
}

void Store::upsert_link(std::string_view game_id, std::string_view engine_game_name, const fs::path& local_path) {
  // Taken before the lock, so that the clock and the formatting do not run while other threads
  // wait.
  const std::string now_text = now();
  // The cleaned text is both stored and compared below, so linking the same folder again yields
  // equal text and keeps the manifest.
  const std::string path_text = json::sanitize_utf8(local_path.native());
  locked([&](Connection& c) {
    // One transaction: a failure must not leave the manifest emptied while the link
    // still names the old folder.
    Transaction tx(c);
    // Must run before the upsert, while the row still holds the old folder; afterwards the paths
    // would be equal and nothing would be deleted. Moving a game from /a to /b clears its
    // manifest, since those hashes describe files in /a, while linking /a again, or linking a game
    // that has no link row, deletes nothing.
    c.prepare(
         "DELETE FROM synced_files WHERE game_id = ?1 AND EXISTS "
         "(SELECT 1 FROM links WHERE game_id = ?1 AND local_path <> ?2)")
        .bind(1, game_id)
        .bind(2, path_text)
        .run();
    // On a conflict only the name and the folder change: `created_at` keeps the time of the first
    // link, and `last_synced_at` is not put back to NULL.
    c.prepare(
         "INSERT INTO links (game_id, engine_game_name, local_path, created_at, last_synced_at) "
         "VALUES (?1, ?2, ?3, ?4, NULL) "
         "ON CONFLICT(game_id) DO UPDATE SET engine_game_name = excluded.engine_game_name, "
         "local_path = excluded.local_path")
        .bind(1, game_id)
        .bind(2, engine_game_name)
        .bind(3, path_text)
        .bind(4, now_text)
        .run();
    tx.commit();
  });
}

void Store::delete_link(std::string_view game_id) {
  locked([&](Connection& c) {
    // The tables have no foreign keys, so deleting the link removes nothing else; queued changes
    // and manifest rows need their own deletes. Files on disk are not touched.
    c.prepare("DELETE FROM links WHERE game_id = ?1").bind(1, game_id).run();
    c.prepare("DELETE FROM outbox WHERE game_id = ?1").bind(1, game_id).run();
    c.prepare("DELETE FROM synced_files WHERE game_id = ?1").bind(1, game_id).run();
  });
}

void Store::touch_synced(std::string_view game_id) {
  const std::string now_text = now();
  locked([&](Connection& c) {
    // For a game without a link this matches no row and passes without an error; it does not
    // create one.
    c.prepare("UPDATE links SET last_synced_at = ?1 WHERE game_id = ?2").bind(1, now_text).bind(2, game_id).run();
  });
}

// ---- settings ------------------------------------------------------------------------

std::optional<std::string> Store::get_setting(std::string_view key) {
  return locked([&](Connection& c) -> std::optional<std::string> {
    auto s = c.prepare("SELECT value FROM app_settings WHERE key = ?1");
    s.bind(1, key);
    if (!s.step()) return std::nullopt;
    return s.text(0);
  });
}

void Store::set_setting(std::string_view key, std::string_view value) {
  locked([&](Connection& c) {
    c.prepare(
         "INSERT INTO app_settings (key, value) VALUES (?1, ?2) "
         "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
        .bind(1, key)
        .bind(2, value)
        .run();
  });
}

// ---- manifest ------------------------------------------------------------------------

std::optional<std::string> Store::synced_hash(std::string_view game_id, std::string_view path) {
  return locked([&](Connection& c) -> std::optional<std::string> {
    auto s = c.prepare("SELECT hash FROM synced_files WHERE game_id = ?1 AND path = ?2");
    s.bind(1, game_id).bind(2, path);
    // No row is an ordinary answer, not a failure: the file was not recorded as in step.
    // `must_keep_local` treats a missing hash as unsynced content, so it must not be replaced by
    // an empty string.
    if (!s.step()) return std::nullopt;
    return s.text(0);
  });
}

void Store::set_synced_hash(std::string_view game_id, std::string_view path, std::string_view hash) {
  locked([&](Connection& c) {
    // The primary key on game and path allows one hash per file, so recording a file again
    // overwrites the old hash.
    c.prepare(
         "INSERT INTO synced_files (game_id, path, hash) VALUES (?1, ?2, ?3) "
         "ON CONFLICT(game_id, path) DO UPDATE SET hash = excluded.hash")
        .bind(1, game_id)
        .bind(2, path)
        .bind(3, hash)
        .run();
  });
}

void Store::forget_synced(std::string_view game_id, std::string_view path) {
  locked([&](Connection& c) {
    c.prepare("DELETE FROM synced_files WHERE game_id = ?1 AND path = ?2").bind(1, game_id).bind(2, path).run();
  });
}

std::int64_t Store::count_synced(std::string_view game_id) {
  return locked([&](Connection& c) {
    auto s = c.prepare("SELECT COUNT(*) FROM synced_files WHERE game_id = ?1");
    s.bind(1, game_id);
    // COUNT(*) without grouping yields exactly one row, 0 for an unknown game, so the result of
    // `step` needs no check.
    s.step();
    return s.int64(0);
  });
}

std::size_t Store::seed_synced(std::string_view game_id, const std::vector<std::pair<std::string, std::string>>& rows) {
  return locked([&](Connection& c) {
    // One transaction makes the seeding all or nothing. A half-seeded manifest would give a count
    // above 0, and the game would no longer pass for one without rows. It also spares a commit per
    // file.
    Transaction tx(c);
    auto s = c.prepare(
        "INSERT INTO synced_files (game_id, path, hash) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(game_id, path) DO NOTHING");
    std::size_t added = 0;
    for (const auto& [path, hash] : rows) {
      s.bind(1, game_id).bind(2, path).bind(3, hash);
      s.run();
      // A row that DO NOTHING skipped counts as 0 changes, so with three rows of which one is
      // already there the answer is 2, and the existing hash stays.
      added += size_t(c.changes());
      // SQLite refuses new bindings on a statement that has run and was not reset, so the next
      // round depends on this.
      s.reset();
    }
    tx.commit();
    return added;
  });
}

// ---- outbox --------------------------------------------------------------------------

std::int64_t Store::enqueue_outbox(std::string_view game_id, std::string_view op, std::string_view path,
                                   const std::optional<std::string>& encoding,
                                   std::optional<std::string_view> content_blob,
                                   const std::optional<std::string>& expected_hash) {
  const std::string now_text = now();
  return locked([&](Connection& c) {
    // The content is bound without a copy, which holds because the statement runs and is given
    // back, its bindings cleared, within this one expression, while the caller's bytes are still
    // alive.
    c.prepare(
         "INSERT INTO outbox (game_id, op, path, encoding, content_blob, expected_hash, created_at) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, game_id)
        .bind(2, op)
        .bind(3, path)
        .bind_opt(4, encoding)
        .bind_blob_view(5, content_blob)
        .bind_opt(6, expected_hash)
        .bind(7, now_text)
        .run();
    // Read under the same lock as the insert; otherwise another thread's insert on this connection
    // could change the id in between.
    return c.last_insert_rowid();
  });
}

std::vector<OutboxEntry> Store::drain_outbox(std::string_view game_id, std::int64_t limit) {
  return locked([&](Connection& c) {
    // Oldest first, so changes to one path are replayed in the order they were made. Nothing is
    // deleted here: a row that was read but not finished comes back on the next call. SQLite takes
    // a negative limit as no limit.
    auto s = c.prepare(
        "SELECT id, game_id, op, path, encoding, content_blob, expected_hash, created_at, attempts "
        "FROM outbox WHERE game_id = ?1 ORDER BY id ASC LIMIT ?2");
    s.bind(1, game_id).bind(2, limit);
    std::vector<OutboxEntry> out;
    while (s.step()) {
      OutboxEntry e;
      // The column numbers follow the SELECT list above. NULL is accepted only for encoding,
      // content and expected hash; elsewhere it throws, and the whole call fails.
      e.id = s.int64(0);
      e.game_id = s.text(1);
      e.op = s.text(2);
      e.path = s.text(3);
      e.encoding = s.opt_text(4);
      e.content_blob = s.opt_blob(5);
      e.expected_hash = s.opt_text(6);
      e.created_at = s.text(7);
      e.attempts = s.int64(8);
      out.push_back(std::move(e));
    }
    return out;
  });
}

void Store::bump_attempts(std::int64_t id) {
  // Adding in SQL avoids a separate read, and an id that is already gone changes nothing.
  locked(
      [&](Connection& c) { c.prepare("UPDATE outbox SET attempts = attempts + 1 WHERE id = ?1").bind(1, id).run(); });
}

void Store::delete_outbox(std::int64_t id) {
  locked([&](Connection& c) { c.prepare("DELETE FROM outbox WHERE id = ?1").bind(1, id).run(); });
}

} // namespace korvel::store
