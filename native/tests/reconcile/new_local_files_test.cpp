/*
 * Checks the folder walk on its own, then the listing built on it, which also reads the link and
 * the manifest from a store. The walk tests build a tree and compare the paths found under a rule
 * set. The listing tests share a fixture that links game 7 to a temporary folder and runs the
 * coroutine to its end. Whether the manifest already has rows decides if a call lists files or
 * records them, so several tests plant a row first.
 */
#include "reconcile/new_local_files.hpp"

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/runtime.hpp"
#include "core/sha256.hpp"
#include "store/store.hpp"
#include "support/recording_events.hpp"
#include "support/temp_tree.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace korvel::reconcile {
namespace {

using mirror::RuleSet;

std::vector<std::string> paths_of(const std::vector<WalkRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.path);
  return out;
}

TEST(Walk, SortedByteOrderWithSizes) {
  test::TempTree t;
  t.write("g/b/c.gd", "12345");
  t.write("g/b.gd", "");
  t.write("g/a.gd", "1");
  t.write("g/B.gd", "1");
  t.write("g/b-c.gd", "1");
  auto records = walk_local_files(t.path("g"), RuleSet::Godot);
  // The whole relative path is compared byte by byte, not folder by folder: 'B' (0x42) comes
  // before 'a' (0x61), and '-' (0x2D), '.' (0x2E), '/' (0x2F) give b-c.gd, b.gd, b/c.gd.
  EXPECT_EQ(paths_of(records), (std::vector<std::string>{"B.gd", "a.gd", "b-c.gd", "b.gd", "b/c.gd"}));
  EXPECT_EQ(records.back().size, 5u);
}

TEST(Walk, PassesOverWhatMayNotTravel) {
  test::TempTree t;
  // None of these may appear in the result. Some are refused for a folder on their path, at the
  // top or deeper down, others for the file name alone.
  for (const char* rel : {".git/x.gd", ".godot/x.gd", "dist/x.gd", "node_modules/x.js", "addons/p/x.gd",
                          "a/.hidden/x.gd", "a/node_modules/x.js", "icon.png.import", "x.gd.local-20250301-091502",
                          ".eslintrc.json", ".korvel_meta.json", ".DS_Store", "Makefile", "export_presets.cfg"})
    t.write(std::string("g/") + rel, "x");
  // Near misses that must pass: folder names match whole and with case, so Dist and distribution
  // are not dist, and .gitignore passes despite its leading dot.
  for (const char* rel : {"Dist/x.gd", "distribution/x.gd", ".gitignore", "README", "a/b/c/deep.gd"})
    t.write(std::string("g/") + rel, "x");
  t.write("outside/secret.gd", "s");
  t.symlink(t.path("outside"), "g/linked_dir");
  t.symlink(t.path("outside/secret.gd"), "g/linked.gd");
  // A pipe has an accepted extension but is no regular file, and opening one for reading can block
  // until a writer appears.
  ASSERT_EQ(::mkfifo(t.path("g/pipe.gd").c_str(), 0600), 0);
  // The byte 0xFF never occurs in UTF-8, so this name is not valid text and the walk leaves it
  // out.
  t.write(std::string("g/bad\xff.gd"), "x");
  EXPECT_EQ(paths_of(walk_local_files(t.path("g"), RuleSet::Godot)),
            (std::vector<std::string>{".gitignore", "Dist/x.gd", "README", "a/b/c/deep.gd", "distribution/x.gd"}));
  // With the Web rules "addons" is an ordinary folder and .gd is not a Web file.
  EXPECT_TRUE(walk_local_files(t.path("g"), RuleSet::Web).size() == 2u); // .gitignore, README
}

TEST(Walk, MissingRootHasNothing) {
  test::TempTree t;
  EXPECT_TRUE(walk_local_files(t.path("gone"), RuleSet::Union).empty());
}

// ---- the whole listing ----------------------------------------------------------------

class NewLocalFiles : public ::testing::Test {
protected:
  NewLocalFiles() : runtime(1, 2), store(store::Store::open_in_memory()) { store->upsert_link("7", "game", root); }

  // Blocks on the coroutine's future, so the arguments stay alive in this frame while it runs.
  // get() rethrows what the coroutine threw, which the failure test relies on.
  std::vector<NewLocalFile> call(std::vector<std::string> cloud = {}, RuleSet set = RuleSet::Godot,
                                 std::string game = "7") {
    auto task = list_new_local_files(runtime, *store, set, game, cloud);
    return boost::asio::co_spawn(runtime.io(), std::move(task), boost::asio::use_future).get();
  }
  static std::vector<std::string> names(const std::vector<NewLocalFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.path);
    return out;
  }

  test::TempTree t;
  fs::path root = t.mkdir("game");
  Runtime runtime;
  std::shared_ptr<store::Store> store;
};

TEST_F(NewLocalFiles, ListsUnknownFilesInOrder) {
  store->set_synced_hash("7", "known.gd", "h");
  for (const char* rel : {"a.gd", "b/c.gd", "b.gd", "known.gd", "cloud.gd"}) t.write(std::string("game/") + rel, "x");
  auto files = call({"cloud.gd"});
  EXPECT_EQ(names(files), (std::vector<std::string>{"a.gd", "b.gd", "b/c.gd"}));
  EXPECT_EQ(json::to_text(to_json({files.front()})), R"([{"path":"a.gd","size":1}])");
}

TEST_F(NewLocalFiles, FirstOpenRecordsTheFolderAndListsNothing) {
  t.write("game/a.gd", "a");
  t.write("game/b.gd", "b");
  t.write("game/b/c.gd", "c");
  t.write("game/cloud.gd", "cloud");
  EXPECT_TRUE(call({"cloud.gd"}).empty());
  // a.gd, b.gd and b/c.gd are recorded; cloud.gd is not, because the caller named it as a cloud
  // path.
  EXPECT_EQ(store->count_synced("7"), 3);
  EXPECT_EQ(store->synced_hash("7", "b/c.gd"), Sha256::of("c"));
  EXPECT_EQ(store->synced_hash("7", "cloud.gd"), std::nullopt);
  // The manifest has rows now, so this call does compare, and finds each file in either the
  // manifest or the cloud list.
  EXPECT_TRUE(call({"cloud.gd"}).empty());
  // Once the manifest has rows, new files are listed instead.
  t.write("game/new.gd", "n");
  EXPECT_EQ(names(call({"cloud.gd"})), (std::vector<std::string>{"new.gd"}));
}

TEST_F(NewLocalFiles, AtMostTwoThousandWithOneWarning) {
  // Without this row the first call would count as a first open: it would record the 2000 files
  // and list none.
  store->set_synced_hash("7", "zz-known.gd", "h");
  for (int i = 0; i < 2000; ++i) {
    char name[32];
    // Zero padding makes byte order equal numeric order, so f1999.gd sorts directly before
    // f2000.gd.
    std::snprintf(name, sizeof name, "game/f%04d.gd", i);
    t.write(name, "");
  }
  auto& log = korvel::testing::LogCapture::install({"korvel::reconcile"});
  log.clear();
  EXPECT_EQ(call().size(), 2000u);
  // Exactly 2000 files still fit, so the limit is reached without a warning.
  EXPECT_EQ(log.matching("more than").size(), 0u);
  // The 2001st file goes over the limit. It sorts last, so it is the one left out.
  t.write("game/f2000.gd", "");
  log.clear();
  auto files = call();
  ASSERT_EQ(files.size(), 2000u);
  EXPECT_EQ(files.back().path, "f1999.gd");
  EXPECT_EQ(
      log.matching("warning [mirror] more than 2000 new local files in game=7; the rest wait for the next open").size(),
      1u)
      << log.text();
}

TEST_F(NewLocalFiles, Failures) {
  try {
    call({}, RuleSet::Union, "99");
    ADD_FAILURE();
  } catch (const Error& e) { EXPECT_STREQ(e.what(), "Game 99 is not linked"); }
  // A linked folder that is gone has nothing new.
  store->upsert_link("8", "gone", t.path("gone"));
  // The row keeps game 8 off the first-open path, which answers an empty list whatever the folder
  // holds.
  store->set_synced_hash("8", "x", "h");
  EXPECT_TRUE(call({}, RuleSet::Union, "8").empty());
  // The store's text passes through.
  store->with_connection_for_testing([](store::Connection& c) { c.exec("DROP TABLE synced_files"); });
  try {
    call();
    ADD_FAILURE();
  } catch (const Error& e) { EXPECT_STREQ(e.what(), "no such table: synced_files"); }
}

} // namespace
} // namespace korvel::reconcile
