#pragma once
// The state store: the program's one SQLite database (links, outbox, synced-file
// manifest, settings). One connection behind one mutex; every method runs its
// statements under the lock and throws korvel::Error with the database's message on
// failure, or "poisoned lock: another task failed inside" once a task failed while
// holding it. Methods block briefly; they are called directly from tasks.
#include "core/guarded.hpp"
#include "store/checkpointer.hpp"
#include "store/sqlite.hpp"

#include <boost/json/object.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::store {
namespace fs = std::filesystem;

// One linked game and its mirror folder. Times are RFC 3339 text in UTC.
struct GameLink {
  std::string game_id;
  std::string engine_game_name;
  std::string local_path;
  std::string created_at;
  std::optional<std::string> last_synced_at;

  bool operator==(const GameLink&) const = default;
};

// {game_id, engine_game_name, local_path, created_at, last_synced_at} in this order;
// last_synced_at is null when absent.
boost::json::object to_json(const GameLink& link);

// One queued outbound change.
struct OutboxEntry {
  std::int64_t id = 0;
  std::string game_id;
  std::string op; // "put" or "delete"
  std::string path;
  std::optional<std::string> encoding;     // "utf-8" / "base64" for a put
  std::optional<std::string> content_blob; // raw bytes for a put
  std::optional<std::string> expected_hash;
  std::string created_at;
  std::int64_t attempts = 0;
};

// RFC 3339 in UTC with "+00:00": a fraction of 3, 6 or 9 digits only when the time has
// one (2025-03-01T09:15:02+00:00, 2025-03-01T09:15:02.120+00:00).
std::string rfc3339(std::chrono::system_clock::time_point t);

class Store {
public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // <data_dir>/Korvel/sync/state.db; folders are made as needed. Throws korvel::Error
  // ("Cannot resolve app data directory" for an empty data_dir, the OS error's text,
  // or the database's message).
  static std::shared_ptr<Store> open(const std::string& data_dir);
  static fs::path database_path(const std::string& data_dir);
  // The database file at `file` (its folder must exist).
  static std::shared_ptr<Store> open_file(const fs::path& file);
  // A private, empty database with the same schema, for the life of the Store.
  static std::shared_ptr<Store> open_in_memory();

  explicit Store(Connection connection);
  ~Store();
  // Moves the checkpoints of the write-ahead log of the database file `path` (the
  // connection's own file, in WAL mode) to a background thread (store/checkpointer.hpp).
  void checkpoint_in_background(const std::string& path);

  std::vector<GameLink> list_links(); // newest first
  std::optional<GameLink> get_link(std::string_view game_id);
  // Links `game_id` to `local_path`. Moving a linked game to another folder forgets its
  // manifest (in the same transaction); created_at and last_synced_at stay.
  void upsert_link(std::string_view game_id, std::string_view engine_game_name, const fs::path& local_path);
  // Removes the link, then the game's outbox rows, then its manifest rows.
  void delete_link(std::string_view game_id);
  void touch_synced(std::string_view game_id);

  std::optional<std::string> get_setting(std::string_view key);
  void set_setting(std::string_view key, std::string_view value);

  std::optional<std::string> synced_hash(std::string_view game_id, std::string_view path);
  void set_synced_hash(std::string_view game_id, std::string_view path, std::string_view hash);
  void forget_synced(std::string_view game_id, std::string_view path);
  std::int64_t count_synced(std::string_view game_id);
  // Records many (path, hash) rows of one game in one transaction; a path that already
  // has a row keeps it. Answers how many rows were added.
  std::size_t seed_synced(std::string_view game_id, const std::vector<std::pair<std::string, std::string>>& rows);

  std::int64_t enqueue_outbox(std::string_view game_id, std::string_view op, std::string_view path,
                              const std::optional<std::string>& encoding, std::optional<std::string_view> content_blob,
                              const std::optional<std::string>& expected_hash);
  // The game's oldest rows first, at most `limit`; deletes nothing.
  std::vector<OutboxEntry> drain_outbox(std::string_view game_id, std::int64_t limit);
  void bump_attempts(std::int64_t id);
  void delete_outbox(std::int64_t id);

  // Test tooling: the clock behind every time the store writes, and a way to run code
  // on the connection under the store's lock (a throw from `fn` poisons the lock).
  void set_clock_for_testing(Clock clock) { clock_ = std::move(clock); }
  void with_connection_for_testing(const std::function<void(Connection&)>& fn);
  // Background checkpoints run so far; 0 for a store without them.
  int checkpoints_run_for_testing() { return checkpointer_ ? checkpointer_->checkpoints_run() : 0; }

private:
  template <class F>
  auto locked(F&& fn) -> decltype(fn(std::declval<Connection&>()));
  std::string now() const;

  Guarded<Connection> conn_;
  Clock clock_;
  std::unique_ptr<Checkpointer> checkpointer_; // file-backed stores only
};

} // namespace korvel::store
