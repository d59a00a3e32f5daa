/*
 * Exercises the SQLite store through its public calls: opening, links, settings, the manifest of
 * synced hashes, the outbox of queued changes, error handling and use from several threads. Many
 * tests use a private in-memory database; those about files, restarts or raw connections work in a
 * temporary folder. Where timestamps matter, a fixture replaces the store's clock with a number
 * the test moves. with_connection_for_testing reaches below the public calls, either to read raw
 * values or to plant a trigger or drop a table so that a later call fails.
 */
#include "store/store.hpp"

#include "core/guarded.hpp"
#include "core/json.hpp"
#include "support/temp_tree.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <thread>

namespace korvel::store {
namespace {

using namespace std::chrono;
using Rows = std::vector<std::pair<std::string, std::string>>;

system_clock::time_point at_ms(std::int64_t ms) { return system_clock::time_point(milliseconds(ms)); }

// Returns the exception's text, or an empty string when fn does not throw, so comparing with an
// expected message also fails when nothing was thrown.
std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
    return "";
  } catch (const std::exception& e) { return e.what(); }
}

// A store with a clock the test moves by hand.
struct Fixture {
  // The clock captures this fixture by pointer and reads now_ms at each call, so a Fixture must
  // stay where it was built and outlive the store's use of the clock.
  explicit Fixture(std::shared_ptr<Store> s) : store(std::move(s)) {
    store->set_clock_for_testing([this] { return at_ms(now_ms); });
  }
  std::shared_ptr<Store> store;
  std::int64_t now_ms = 1740820502000; // 2025-03-01T09:15:02Z
};

// Gives the first column of the first row as text, or an empty string when there is no row. The
// statement lives inside the callback, so it is given back before the connection is released.
std::string sql_text(Store& s, const std::string& sql) {
  std::string out;
  s.with_connection_for_testing([&](Connection& c) {
    auto st = c.prepare(sql);
    if (st.step()) out = st.text(0);
  });
  return out;
}

TEST(Rfc3339, FractionOnlyWhenPresentInItsShortestForm) {
  const auto base = sys_days(year(2025) / 3 / 1) + hours(9) + minutes(15) + seconds(2);
  struct Case {
    nanoseconds extra;
    const char* text;
  } cases[] = {
      {nanoseconds(0), "2025-03-01T09:15:02+00:00"},
      {milliseconds(120), "2025-03-01T09:15:02.120+00:00"},
      {microseconds(123456), "2025-03-01T09:15:02.123456+00:00"},
      {nanoseconds(123456789), "2025-03-01T09:15:02.123456789+00:00"},
      {nanoseconds(1), "2025-03-01T09:15:02.000000001+00:00"},
      {microseconds(1000), "2025-03-01T09:15:02.001+00:00"},
  };
  // Fractions grow in groups of three digits: 120 ms prints as .120, not .12, and 1000
  // microseconds as .001. The cast is needed because the sum is in nanoseconds, which need not be
  // the system clock's own tick.
  for (const auto& c : cases) EXPECT_EQ(rfc3339(time_point_cast<system_clock::duration>(base + c.extra)), c.text);
}

TEST(StoreOpen, CreatesTheDatabaseUnderTheDataFolderInWalMode) {
  test::TempTree t;
  auto store = Store::open(t.path("data").string());
  EXPECT_TRUE(fs::exists(t.path("data/Korvel/sync/state.db")));
  EXPECT_EQ(Store::database_path("/d"), fs::path("/d/Korvel/sync/state.db"));
  EXPECT_EQ(sql_text(*store, "PRAGMA journal_mode"), "wal");
  // Ordered by rowid, the names come in creation order, so this pins both the schema and the order
  // it is built in. SQLite adds sqlite_sequence itself for AUTOINCREMENT, and the autoindexes for
  // key constraints.
  EXPECT_EQ(sql_text(*store, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master ORDER BY rowid)"),
            "links,sqlite_autoindex_links_1,outbox,sqlite_sequence,idx_outbox_game,synced_files,"
            "sqlite_autoindex_synced_files_1,app_settings,sqlite_autoindex_app_settings_1");
}

TEST(StoreOpen, FailuresAnswerTheirText) {
  test::TempTree t;
  EXPECT_EQ(error_of([] { Store::open(""); }), "Cannot resolve app data directory");
  t.write("data/Korvel", "a file where the folder goes");
  // A file stands where a folder is needed, so the operating system's error comes through. Only
  // its marker is checked, not the number or the wording.
  EXPECT_NE(error_of([&] { Store::open(t.path("data").string()); }).find("(os error"), std::string::npos);
  // The file has the size of a database page but not SQLite's header, so SQLite itself refuses it.
  t.write("notadb/Korvel/sync/state.db", std::string(4096, 'x'));
  EXPECT_EQ(error_of([&] { Store::open(t.path("notadb").string()); }), "file is not a database");
}

TEST(StoreOpen, InMemoryDatabasesArePrivateAndComplete) {
  auto a = Store::open_in_memory();
  auto b = Store::open_in_memory();
  a->set_setting("workspace_root", "/x");
  EXPECT_EQ(a->get_setting("workspace_root"), "/x");
  EXPECT_EQ(b->get_setting("workspace_root"), std::nullopt);
  // The first id in b is 1 although a is open as well, and the insert shows that the outbox table
  // exists there.
  EXPECT_EQ(b->enqueue_outbox("1", "delete", "a.gd", std::nullopt, std::nullopt, std::nullopt), 1);
}

TEST(StoreOpen, RestartKeepsEverythingAndLeavesForeignTablesAlone) {
  test::TempTree t;
  const auto data = t.path("data").string();
  std::int64_t id = 0;
  {
    // The scope releases the first store before the second open, so what is read below has come
    // back from the file.
    auto s = Store::open(data);
    s->upsert_link("7", "space-game", "/games/space");
    // The explicit length keeps the zero byte; built from the literal alone, the string would end
    // after "x".
    id = s->enqueue_outbox("7", "put", "a.gd", "utf-8", std::string("x\0y", 3), "h0");
    s->set_synced_hash("7", "a.gd", "h1");
    s->set_setting("workspace_root", "/games");
    s->with_connection_for_testing([](Connection& c) {
      c.exec("CREATE TABLE native_build_meta (k TEXT); INSERT INTO native_build_meta VALUES ('kept')");
    });
  }
  auto s = Store::open(data);
  auto link = s->get_link("7");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->local_path, "/games/space");
  auto out = s->drain_outbox("7", 256);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].id, id);
  EXPECT_EQ(out[0].content_blob, std::string("x\0y", 3));
  EXPECT_EQ(s->synced_hash("7", "a.gd"), "h1");
  EXPECT_EQ(s->get_setting("workspace_root"), "/games");
  EXPECT_EQ(sql_text(*s, "SELECT k FROM native_build_meta"), "kept");
}

// Reads of absent rows answer nullopt, zero or an empty list, and updates and deletes that match
// no row succeed, so callers need not check for existence first.
TEST(StoreLinks, MissingRowsAreNoneNotErrors) {
  auto s = Store::open_in_memory();
  EXPECT_TRUE(s->list_links().empty());
  EXPECT_EQ(s->get_link("1"), std::nullopt);
  EXPECT_EQ(s->get_setting("nope"), std::nullopt);
  EXPECT_EQ(s->synced_hash("1", "a"), std::nullopt);
  EXPECT_EQ(s->count_synced("1"), 0);
  EXPECT_NO_THROW(s->touch_synced("1"));
  EXPECT_NO_THROW(s->delete_link("1"));
  EXPECT_NO_THROW(s->forget_synced("1", "a"));
  EXPECT_NO_THROW(s->bump_attempts(42));
  EXPECT_NO_THROW(s->delete_outbox(42));
}

TEST(StoreLinks, NewLinkAndItsJson) {
  Fixture f(Store::open_in_memory());
  f.store->upsert_link("12", "my-game", "/home/me/Korvel Games/my-game");
  auto link = f.store->get_link("12");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->created_at, "2025-03-01T09:15:02+00:00");
  EXPECT_EQ(link->last_synced_at, std::nullopt);
  EXPECT_EQ(json::to_text(to_json(*link)),
            R"({"game_id":"12","engine_game_name":"my-game","local_path":"/home/me/Korvel Games/my-game",)"
            R"("created_at":"2025-03-01T09:15:02+00:00","last_synced_at":null})");
  // From 09:15:02.000 this moves to 09:15:03.500, so the new timestamp has a fraction where
  // created_at had none.
  f.now_ms += 1500;
  f.store->touch_synced("12");
  EXPECT_EQ(f.store->get_link("12")->last_synced_at, "2025-03-01T09:15:03.500+00:00");
  EXPECT_NE(
      json::to_text(to_json(*f.store->get_link("12"))).find(R"("last_synced_at":"2025-03-01T09:15:03.500+00:00"})"),
      std::string::npos);
}

TEST(StoreLinks, ListedNewestFirst) {
  Fixture f(Store::open_in_memory());
  for (const char* id : {"a", "b", "c"}) {
    f.store->upsert_link(id, id, std::string("/g/") + id);
    // The 10 ms step gives each link its own creation time, so the order does not hang on a tie.
    f.now_ms += 10;
  }
  auto links = f.store->list_links();
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].game_id, "c");
  EXPECT_EQ(links[2].game_id, "a");
}

// The manifest describes the files of one folder. A new name leaves it valid, but after a move to
// another folder its hashes would say nothing about the files there, so they are dropped.
TEST(StoreLinks, RelinkKeepsOrForgetsTheManifest) {
  struct Case {
    const char* name;
    const char* engine_name;
    const char* path;
    bool manifest_kept;
  } cases[] = {
      {"same folder", "game", "/g/game", true},
      {"new name, same folder", "renamed", "/g/game", true},
      {"another folder", "game", "/g/other", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(Store::open_in_memory());
    f.store->upsert_link("1", "game", "/g/game");
    // Game 2 records the same relative path, to show that relinking game 1 clears only its own
    // rows.
    f.store->upsert_link("2", "other", "/g/x");
    f.now_ms += 1000;
    f.store->touch_synced("1");
    f.store->set_synced_hash("1", "a.gd", "h");
    f.store->set_synced_hash("2", "a.gd", "h2");
    const auto before = *f.store->get_link("1");
    f.now_ms += 1000;
    f.store->upsert_link("1", c.engine_name, c.path);
    const auto after = *f.store->get_link("1");
    EXPECT_EQ(after.engine_game_name, c.engine_name);
    EXPECT_EQ(after.local_path, c.path);
    // The clock has moved on since the first link, so equal times show that relinking keeps the
    // original row's history.
    EXPECT_EQ(after.created_at, before.created_at);
    EXPECT_EQ(after.last_synced_at, before.last_synced_at);
    EXPECT_EQ(f.store->count_synced("1"), c.manifest_kept ? 1 : 0);
    EXPECT_EQ(f.store->synced_hash("2", "a.gd"), "h2");
  }
}

TEST(StoreLinks, FailedRelinkLeavesManifestAndLinkAsTheyWere) {
  auto s = Store::open_in_memory();
  s->upsert_link("1", "game", "/g/game");
  s->set_synced_hash("1", "a.gd", "h");
  // The trigger fires because relinking updates the existing row. ABORT undoes only the failing
  // statement, so manifest rows deleted earlier in the same call come back only if the whole call
  // is one transaction.
  s->with_connection_for_testing([](Connection& c) {
    c.exec("CREATE TRIGGER refuse BEFORE UPDATE ON links BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
  });
  EXPECT_EQ(error_of([&] { s->upsert_link("1", "game", "/g/moved"); }), "refused by test");
  EXPECT_EQ(s->get_link("1")->local_path, "/g/game");
  EXPECT_EQ(s->synced_hash("1", "a.gd"), "h");
}

TEST(StoreLinks, PathsThatAreNotUtf8AreRepaired) {
  auto s = Store::open_in_memory();
  // The byte 0xFF cannot stand in UTF-8 and is stored as U+FFFD, the bytes EF BF BD. The stored
  // text therefore no longer names the original folder exactly.
  s->upsert_link("1", "g", fs::path("/g/bad\xff"));
  EXPECT_EQ(s->get_link("1")->local_path, "/g/bad\xEF\xBF\xBD");
}

TEST(StoreLinks, DeleteRemovesLinkOutboxAndManifestOfThatGameOnly) {
  auto s = Store::open_in_memory();
  for (const char* g : {"1", "2"}) {
    s->upsert_link(g, g, std::string("/g/") + g);
    s->enqueue_outbox(g, "delete", "a.gd", std::nullopt, std::nullopt, std::nullopt);
    s->set_synced_hash(g, "a.gd", "h");
  }
  s->delete_link("1");
  EXPECT_EQ(s->get_link("1"), std::nullopt);
  EXPECT_TRUE(s->drain_outbox("1", 10).empty());
  EXPECT_EQ(s->count_synced("1"), 0);
  EXPECT_TRUE(s->get_link("2"));
  EXPECT_EQ(s->drain_outbox("2", 10).size(), 1u);
  EXPECT_EQ(s->count_synced("2"), 1);
  // Without a link, the game's queued changes and manifest still go.
  s->delete_link("2");
  // Game 3 never gets a link, so its rows must be found by game id and not through the links
  // table.
  s->enqueue_outbox("3", "delete", "a.gd", std::nullopt, std::nullopt, std::nullopt);
  s->set_synced_hash("3", "a.gd", "h");
  s->delete_link("3");
  EXPECT_TRUE(s->drain_outbox("3", 10).empty());
  EXPECT_EQ(s->count_synced("3"), 0);
}

TEST(StoreSettings, SecondSetReplacesTheFirst) {
  auto s = Store::open_in_memory();
  s->set_setting("workspace_root", "/a");
  s->set_setting("workspace_root", "/b");
  EXPECT_EQ(s->get_setting("workspace_root"), "/b");
  // A second row under the same key would show here. The cast is there because sql_text reads the
  // column as text.
  EXPECT_EQ(sql_text(*s, "SELECT CAST(COUNT(*) AS TEXT) FROM app_settings"), "1");
}

TEST(StoreManifest, SetReplaceForgetCount) {
  auto s = Store::open_in_memory();
  s->set_synced_hash("1", "a.gd", "h1");
  s->set_synced_hash("1", "a.gd", "h2");
  s->set_synced_hash("1", "b.gd", "h3");
  // The same path under another game is a separate row, so the key is the game and the path
  // together.
  s->set_synced_hash("2", "a.gd", "h4");
  EXPECT_EQ(s->synced_hash("1", "a.gd"), "h2");
  EXPECT_EQ(s->count_synced("1"), 2);
  s->forget_synced("1", "a.gd");
  EXPECT_EQ(s->synced_hash("1", "a.gd"), std::nullopt);
  EXPECT_EQ(s->synced_hash("2", "a.gd"), "h4");
  EXPECT_EQ(s->count_synced("1"), 1);
  // Paths are compared exactly.
  EXPECT_EQ(s->synced_hash("1", "B.gd"), std::nullopt);
}

TEST(StoreManifest, SeedingKeepsRecordedRowsAndIsOneTransaction) {
  auto s = Store::open_in_memory();
  s->set_synced_hash("1", "kept.gd", "old");
  // The result counts rows added, not rows given: kept.gd is already recorded, so three rows give
  // 2.
  EXPECT_EQ(s->seed_synced("1", Rows{{"kept.gd", "new"}, {"a.gd", "ha"}, {"b.gd", "hb"}}), 2u);
  EXPECT_EQ(s->synced_hash("1", "kept.gd"), "old");
  EXPECT_EQ(s->synced_hash("1", "b.gd"), "hb");
  // A failing row undoes the whole seed.
  s->with_connection_for_testing([](Connection& c) {
    c.exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON synced_files WHEN NEW.path = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'bad row'); END");
  });
  // x.gd goes in before the trigger rejects "bad", so a count of zero shows that the earlier
  // insert was rolled back too.
  EXPECT_EQ(error_of([&] { s->seed_synced("2", Rows{{"x.gd", "h"}, {"bad", "h"}}); }), "bad row");
  EXPECT_EQ(s->count_synced("2"), 0);
}

TEST(StoreOutbox, RowsComeBackAsQueued) {
  Fixture f(Store::open_in_memory());
  // Six bytes with a zero in the middle; the length keeps the last two, and the content has to be
  // stored as bytes rather than as a C string.
  const std::string binary("\x89PNG\0\x01", 6);
  auto put = f.store->enqueue_outbox("1", "put", "a.png", "base64", binary, "abc");
  auto empty = f.store->enqueue_outbox("1", "put", "empty.txt", "utf-8", std::string(), std::nullopt);
  auto del = f.store->enqueue_outbox("1", "delete", "old.gd", std::nullopt, std::nullopt, std::nullopt);
  EXPECT_LT(put, empty);
  EXPECT_LT(empty, del);
  // Two bumps on the first row only, so its attempts read 2 below.
  f.store->bump_attempts(put);
  f.store->bump_attempts(put);
  auto rows = f.store->drain_outbox("1", 256);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].op, "put");
  EXPECT_EQ(rows[0].encoding, "base64");
  EXPECT_EQ(rows[0].content_blob, binary);
  EXPECT_EQ(rows[0].expected_hash, "abc");
  EXPECT_EQ(rows[0].attempts, 2);
  EXPECT_EQ(rows[0].created_at, "2025-03-01T09:15:02+00:00");
  EXPECT_EQ(rows[1].content_blob, std::string()); // an empty blob, not NULL
  EXPECT_EQ(sql_text(*f.store, "SELECT typeof(content_blob) FROM outbox WHERE path = 'empty.txt'"), "blob");
  // A delete carries no content, and its missing values have to come back as nullopt, distinct
  // from the empty file's empty string.
  EXPECT_EQ(rows[2].encoding, std::nullopt);
  EXPECT_EQ(rows[2].content_blob, std::nullopt);
  EXPECT_EQ(rows[2].expected_hash, std::nullopt);
}

TEST(StoreOutbox, DrainGivesTheOldestOfOneGameUpToTheLimit) {
  auto s = Store::open_in_memory();
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 300; ++i) {
    ids.push_back(s->enqueue_outbox("1", "delete", "f" + std::to_string(i), std::nullopt, std::nullopt, std::nullopt));
    // Rows of game 2 are mixed in at every seventh step, so game 1's ids have gaps and a drain
    // that ignored the game would show up.
    if (i % 7 == 0) s->enqueue_outbox("2", "delete", "x", std::nullopt, std::nullopt, std::nullopt);
  }
  auto first = s->drain_outbox("1", 256);
  ASSERT_EQ(first.size(), 256u);
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].id, ids[i]);
    EXPECT_EQ(first[i].game_id, "1");
  }
  // Draining only reads: the same rows come back until delete_outbox removes them by id.
  auto again = s->drain_outbox("1", 256);
  EXPECT_EQ(again.front().id, first.front().id);
  EXPECT_EQ(again.back().id, first.back().id);
  for (const auto& e : first) s->delete_outbox(e.id);
  // 300 queued less the 256 deleted leaves 44.
  EXPECT_EQ(s->drain_outbox("1", 256).size(), 44u);
}

TEST(StoreOutbox, IdsAreNeverGivenOutTwice) {
  auto s = Store::open_in_memory();
  auto a = s->enqueue_outbox("1", "delete", "a", std::nullopt, std::nullopt, std::nullopt);
  auto b = s->enqueue_outbox("1", "delete", "b", std::nullopt, std::nullopt, std::nullopt);
  // b holds the highest id. A plain rowid would be handed out again after this delete;
  // AUTOINCREMENT remembers the highest id used, so c gets a larger one.
  s->delete_outbox(b);
  auto c = s->enqueue_outbox("1", "delete", "c", std::nullopt, std::nullopt, std::nullopt);
  EXPECT_GT(b, a);
  EXPECT_GT(c, b);
}

TEST(StoreErrors, DatabaseErrorsAnswerTheirTextWithoutPoisoning) {
  auto s = Store::open_in_memory();
  s->with_connection_for_testing([](Connection& c) { c.exec("DROP TABLE outbox"); });
  // The failure is an ordinary database error: it reaches the caller as SQLite's text, and the
  // store stays usable, unlike after the crash in the poisoning test further down.
  EXPECT_EQ(error_of([&] { s->drain_outbox("1", 1); }), "no such table: outbox");
  EXPECT_NO_THROW(s->set_setting("k", "v"));
  EXPECT_EQ(s->get_setting("k"), "v");
}

TEST(StoreErrors, ValuesOfTheWrongTypeFailTheWholeRead) {
  test::TempTree t;
  const auto file = t.path("old.db");
  {
    // A table written by something else, without the NOT NULL the schema has.
    Connection c(file.string());
    // Row 1 is valid, row 2 has NULL in a required column, and row 3 has a blob where text or NULL
    // belongs.
    c.exec(
        "CREATE TABLE links (game_id TEXT PRIMARY KEY, engine_game_name TEXT, local_path TEXT, "
        "created_at TEXT, last_synced_at TEXT);"
        "INSERT INTO links VALUES ('1', 'ok', '/a', '2025-01-01T00:00:00+00:00', NULL);"
        "INSERT INTO links VALUES ('2', NULL, '/b', '2024-01-01T00:00:00+00:00', NULL);"
        "INSERT INTO links VALUES ('3', 'n', '/c', '2023-01-01T00:00:00+00:00', X'01');");
  }
  auto s = Store::open_file(file);
  // One bad row fails the whole list instead of being skipped, although row 1 could be read. The
  // column index counts from zero.
  EXPECT_EQ(error_of([&] { s->list_links(); }), "column engine_game_name (index 1) holds Null where Text was expected");
  EXPECT_EQ(error_of([&] { s->get_link("3"); }), "column last_synced_at (index 4) holds Blob where Text was expected");
  // Reading one link touches only its own row, so the bad rows do not get in the way.
  EXPECT_EQ(s->get_link("1")->engine_game_name, "ok");
}

// Statements are compiled once per connection and lent out; what one use leaves behind
// must not reach the next.
TEST(SqliteStatements, ReusedStatementsStartClean) {
  test::TempTree t;
  Connection c(t.path("cache.db").string());
  c.exec("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1), (2), (3);");
  const std::string all = "SELECT x FROM t ORDER BY x";

  // The same SQL run inside its own loop gets a second statement.
  std::vector<std::int64_t> outer, inner;
  {
    auto a = c.prepare(all);
    while (a.step()) {
      outer.push_back(a.int64(0));
      // The outer statement is still in the middle of its rows. Lending it out again would reset
      // it and upset the outer loop.
      auto b = c.prepare(all);
      while (b.step()) inner.push_back(b.int64(0));
    }
  }
  EXPECT_EQ(outer, (std::vector<std::int64_t>{1, 2, 3}));
  // The inner loop reads all three rows for each of the three outer rows.
  EXPECT_EQ(inner.size(), 9u);

  // Bindings do not carry over.
  const std::string bound = "SELECT ?1 IS NULL";
  // The temporary statement is given back at the end of this line, so the next prepare of the same
  // text can reuse it.
  c.prepare(bound).bind(1, std::int64_t{7}).run();
  auto fresh = c.prepare(bound);
  ASSERT_TRUE(fresh.step());
  // A parameter that was never bound reads as NULL, so 1 means the earlier 7 is gone.
  EXPECT_EQ(fresh.int64(0), 1);

  // A read abandoned after its first row is reset when given back: the table can be
  // dropped at once (an active statement would keep it locked).
  {
    // Stops after the first of three rows and leaves the scope with the read unfinished.
    auto partial = c.prepare(all);
    ASSERT_TRUE(partial.step());
  }
  c.exec("DROP TABLE t; CREATE TABLE t (y TEXT, x INTEGER); INSERT INTO t VALUES ('a', 5);");
  // ... and the cached statement follows the new schema.
  auto again = c.prepare(all);
  ASSERT_TRUE(again.step());
  // x is now the table's second column, so getting 5 rather than "a" shows that the query was
  // compiled again for the new table.
  EXPECT_EQ(again.int64(0), 5);
  EXPECT_FALSE(again.step());
}

TEST(SqliteStatements, BadSqlFailsWithSqlitesTextAndIsNotKept) {
  test::TempTree t;
  Connection c(t.path("cache.db").string());
  EXPECT_EQ(error_of([&] { c.prepare("SELECT * FROM nowhere"); }), "no such table: nowhere");
  c.exec("CREATE TABLE nowhere (x INTEGER)");
  // The same text now compiles, so the earlier failure was not remembered. step() is false only
  // because the new table is empty.
  EXPECT_FALSE(c.prepare("SELECT * FROM nowhere").step());
  // SQLite accepts blank text without an error but yields no statement, so this message has to
  // come from the wrapper.
  EXPECT_EQ(error_of([&] { c.prepare("  "); }), "the SQL text holds no statement");
}

// An exception that is not a database error leaves the state under the lock in doubt, so each
// later call refuses with the same text instead of working on.
TEST(StoreErrors, AFailureInsideTheLockPoisonsEveryLaterCall) {
  auto s = Store::open_in_memory();
  EXPECT_THROW(s->with_connection_for_testing([](Connection&) { throw std::runtime_error("crash"); }),
               std::runtime_error);
  // Reads and writes are both covered, since either kind has to check the poisoned lock before
  // touching the database.
  const std::vector<std::function<void()>> calls = {
      [&] { s->list_links(); },
      [&] { s->get_link("1"); },
      [&] { s->upsert_link("1", "g", "/g"); },
      [&] { s->set_setting("k", "v"); },
      [&] { s->count_synced("1"); },
      [&] { s->enqueue_outbox("1", "delete", "a", std::nullopt, std::nullopt, std::nullopt); },
  };
  for (const auto& call : calls) {
    EXPECT_EQ(error_of(call), kPoisonedLock);
    EXPECT_EQ(error_of(call), kPoisonedLock); // and it stays so
  }
}

TEST(StoreConcurrency, CallsFromManyThreadsAllLand) {
  test::TempTree t;
  auto s = Store::open(t.path("data").string());
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k)
    threads.emplace_back([&, k] {
      for (int i = 0; i < 50; ++i) {
        // The thread number is part of the path, so no two writes share a key and a lost write
        // lowers the count: 8 threads times 50 gives 400.
        s->set_synced_hash("g", std::to_string(k) + "/" + std::to_string(i), "h");
        // The path is the same each time, yet each call has to add its own row; queued changes are
        // not merged.
        s->enqueue_outbox("g", "delete", "p", std::nullopt, std::nullopt, std::nullopt);
      }
    });
  // All threads must have finished before the counts are read, and they use s and the test's
  // locals by reference.
  for (auto& th : threads) th.join();
  EXPECT_EQ(s->count_synced("g"), 400);
  EXPECT_EQ(s->drain_outbox("g", 1000).size(), 400u);
}

} // namespace
} // namespace korvel::store
