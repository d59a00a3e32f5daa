// Game watchers end to end on real temporary folders: a real App with a recording
// event sink, the real inotify layer, rules, hashing and known-hash table.
#include "watcher/watcher_manager.hpp"

#include "core/app.hpp"
#include "core/error.hpp"
#include "core/sha256.hpp"
#include "mirror/atomic_write.hpp"
#include "mirror/path_locks.hpp"
#include "support/recording_events.hpp"
#include "support/temp_tree.hpp"

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace korvel::watcher {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using mirror::EngineKind;
using test::TempTree;
using testing::RecordedEvent;
using testing::RecordingEvents;

// The last two events are told apart by name alone; deletions and errors carry no content hash
// that a test compares.
constexpr const char* kChange = "sync://local_change";
constexpr const char* kDelete = "sync://local_delete";
constexpr const char* kError = "sync://watcher_error";

// One reported outcome, comparable: event name, game, path (or message), kind, hash.
struct Outcome {
  // For a watcher error, path holds the message, since take() has no path to put there. A deletion
  // is expected with kind and hash empty.
  std::string event, game, path, kind, hash;
  bool operator==(const Outcome&) const = default;
};
// GoogleTest prints outcomes with this in failed comparisons. The hash is cut to eight characters;
// substr(0, 8) is also valid on the empty hash of a deletion.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << o.event << " " << o.game << " " << o.path << " " << o.kind << " " << o.hash.substr(0, 8);
}

// Hashes the expected content here, so a case can state plain text while the comparison still
// proves which bytes the watcher read.
Outcome changed(const std::string& game, const std::string& path, const std::string& kind, std::string_view content) {
  return {kChange, game, path, kind, Sha256::of(content)};
}
Outcome deleted(const std::string& game, const std::string& path) { return {kDelete, game, path, "", ""}; }

// The usual order in a test is to write the starting files, call start(), change the tree and
// compare settle() with the expected outcomes. Files present before start() are the baseline and
// are not expected as reports.
class WatcherTest : public ::testing::Test {
protected:
  WatcherTest() {
    Ports ports;
    // The test keeps its own reference to the sink, so it can still read events after the ports
    // have been moved into the App.
    ports.events = sink_;
    app_ = std::make_unique<App>(std::move(ports), 3);
  }
  ~WatcherTest() override {
    watchers_.reset(); // watches and tasks end before the runtime
    app_.reset();
  }
  // Every event the watchers emitted carries a JSON object, whatever the test read of it.
  void TearDown() override {
    for (const auto& e : sink_->all()) {
      boost::system::error_code ec;
      // The error_code overload does not throw on malformed text, so one bad payload is reported
      // as a failure and the remaining events are still checked.
      const auto v = boost::json::parse(e.payload, ec);
      EXPECT_TRUE(!ec && v.is_object()) << e.name << ": " << e.payload;
    }
  }

  void start(const std::string& game, const fs::path& folder, EngineKind engine = EngineKind::Godot) {
    watchers_->start(*app_, game, folder, engine);
    // settle() looks up the folder here to place its marker. Starting a game again replaces its
    // entry, and a start that throws leaves the map as it was.
    folders_[game] = folder;
  }

  // Writes a marker file into the game's folder and waits for its report and for the
  // watcher to be idle: events come in order, so everything done before the marker has
  // been fully handled. Answers the outcomes seen, markers left out, and forgets them.
  std::vector<Outcome> settle(const std::string& game = "g1") {
    // The counter runs across all games and calls of a test, so a marker reported earlier cannot
    // end a later wait. The name must keep the prefix that take() filters out.
    const std::string name = "zz-marker-" + std::to_string(++markers_) + ".txt";
    // The temporary stream closes at the end of this statement, so the marker is complete before
    // the wait begins. A game that was not started through start() makes at() throw.
    std::ofstream(folders_.at(game) / name) << name;
    // A timeout is recorded as a failure but does not stop the helper, so the caller's comparison
    // still shows what had arrived.
    EXPECT_TRUE(sink_->wait_for([&](auto& events) {
      for (auto& e : events)
        if (e.name == kChange && e.str("path") == name) return true;
      return false;
    })) << "marker "
        << name << " was not reported";
    // The marker's report alone does not show that delayed checks are finished. Taking the
    // outcomes earlier could push a late one into the next case.
    wait_idle(game);
    return take(game);
  }

  // Polls up to 2000 times with 10 ms pauses, about 20 seconds, before failing. Both counters must
  // be zero at the same look; a game without a status counts as idle.
  void wait_idle(const std::string& game) {
    for (int i = 0; i < 2000; ++i) {
      auto s = watchers_->status(game);
      if (!s || (s->busy == 0 && s->queued == 0)) return;
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "watcher of " << game << " never became idle";
  }

  // The outcomes of `game` (of every game when empty) seen so far, markers left out;
  // those of other games stay for their own turn.
  std::vector<Outcome> take(const std::string& game = "") {
    // Drains the sink for all games at once, which is why outcomes of games not asked for have to
    // be kept in backlog_.
    for (const auto& e : sink_->take()) {
      // rfind with position 0 only tests for a match at the start of the path.
      if (e.str("path").rfind("zz-marker-", 0) == 0) continue;
      backlog_.push_back(Outcome{e.name, e.str("game_id"), e.name == kError ? e.str("message") : e.str("path"),
                                 e.str("kind"), e.str("content_hash")});
    }
    std::vector<Outcome> out, rest;
    // Picks the destination per outcome and keeps arrival order in both lists. With reports of g1
    // and g2 waiting, take("g1") returns the first and leaves the second for a later take("g2").
    for (auto& o : backlog_) (game.empty() || o.game == game ? out : rest).push_back(std::move(o));
    backlog_ = std::move(rest);
    return out;
  }

  // Used where the order between files is not part of what is tested. The event name breaks ties,
  // so a change and a deletion of the same path also get a fixed order.
  static std::vector<Outcome> sorted(std::vector<Outcome> v) {
    std::sort(v.begin(), v.end(),
              [](auto& a, auto& b) { return std::tie(a.path, a.event) < std::tie(b.path, b.event); });
    return v;
  }

  std::shared_ptr<RecordingEvents> sink_ = std::make_shared<RecordingEvents>();
  std::unique_ptr<App> app_;
  std::unique_ptr<WatcherManager> watchers_ = std::make_unique<WatcherManager>();
  std::map<std::string, fs::path> folders_;
  std::vector<Outcome> backlog_;
  int markers_ = 0;
  // Both trees are declared last and so are destroyed first among the members; the destructor body
  // has already ended the watchers by then.
  TempTree tree_;
  // No watcher is started on this tree, so moves to and from it cross the edge of the watched
  // folder. Both trees must be on one file system, because fs::rename does not copy.
  TempTree outside_;
};

// The cases share one watcher and build on each other: old.gd is edited, rewritten and then
// deleted, and in.png is moved in before it is moved out. Changing their order changes the
// expected outcomes.
TEST_F(WatcherTest, ReportsEachKindOfChange) {
  tree_.write("scripts/old.gd", "old");
  tree_.write("from.gd", "moving");
  start("g1", tree_.root());
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<Outcome> want;
  };
  // The length is given because the bytes contain NULs; without it the string would end after the
  // 8 signature bytes instead of holding all 16.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const Case cases[] = {
      {"a new file",
       [&] { tree_.write("scripts/new.gd", "extends Node"); },
       {changed("g1", "scripts/new.gd", "create", "extends Node")}},
      {"an edit",
       [&] { tree_.write("scripts/old.gd", "edited"); },
       {changed("g1", "scripts/old.gd", "modify", "edited")}},
      {"the same content written again is not news", [&] { tree_.write("scripts/old.gd", "edited"); }, {}},
      {"a deletion", [&] { fs::remove(tree_.path("scripts/old.gd")); }, {deleted("g1", "scripts/old.gd")}},
      {"a rename within the tree",
       [&] { fs::rename(tree_.path("from.gd"), tree_.path("to.gd")); },
       {deleted("g1", "from.gd"), changed("g1", "to.gd", "modify", "moving")}},
      {"a file moved in",
       [&] {
         // Written outside first, so the watched tree sees a finished file arrive by rename. Such
         // an arrival is expected as "modify", not "create".
         outside_.write("in.png", png);
         fs::rename(outside_.path("in.png"), tree_.path("in.png"));
       },
       {changed("g1", "in.png", "modify", png)}},
      {"a file moved out",
       [&] { fs::rename(tree_.path("in.png"), outside_.path("out.png")); },
       {deleted("g1", "in.png")}},
      {"a new nested folder written at once",
       [&] {
         // The file can exist before the new folders are watched, so it has to be found even when
         // no event for the file itself was received.
         fs::create_directories(tree_.path("a/b/c"));
         tree_.write("a/b/c/deep.tscn", "[gd_scene]");
       },
       {changed("g1", "a/b/c/deep.tscn", "create", "[gd_scene]")}},
      {"a folder moved out reports its files deleted",
       [&] { fs::rename(tree_.path("a"), outside_.path("a")); },
       {deleted("g1", "a/b/c/deep.tscn")}},
      {"a file created and deleted at once",
       [&] {
         // The file is gone before its content can be relied on, so a deletion is expected without
         // a preceding creation.
         tree_.write("blink.gd", "x");
         fs::remove(tree_.path("blink.gd"));
       },
       {deleted("g1", "blink.gd")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    // Settling after every case keeps its outcomes apart from the next one's. An empty want list
    // checks silence, because the marker proves the watcher was still reporting.
    EXPECT_EQ(sorted(settle()), sorted(c.want));
  }
}

TEST_F(WatcherTest, PayloadCarriesSizeTimeAndBinaryTest) {
  start("g1", tree_.root());
  const std::string png("\x89PNG\0\0\0\0", 8);
  std::string long_text(8191, 'a');
  // The first 8191 bytes are letters, so byte 8192 is \xc3 and its partner \xa9 falls outside the
  // sample. The expected result is binary, although the whole text is valid UTF-8.
  long_text += "\xc3\xa9 and more"; // a two-byte character cut by the 8192-byte sample
  struct Case {
    const char* path;
    std::string content;
    bool binary;
  } cases[] = {{"icon.png", png, true},
               {"notes.txt", "plain text", false},
               {"long.txt", long_text, true},
               {"empty.txt", "", false}};
  for (const auto& c : cases) tree_.write(c.path, c.content);
  // Waits for four events, one for each case, without a marker, so the payloads stay in the sink
  // for the loop below.
  ASSERT_TRUE(sink_->wait_for([&](auto& ev) { return ev.size() >= std::size(cases); }));
  wait_idle("g1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto events = sink_->all();
    // The iterator points into the local copy made just above, which has to live until the payload
    // has been checked.
    auto it = std::find_if(events.begin(), events.end(), [&](auto& e) { return e.str("path") == c.path; });
    ASSERT_NE(it, events.end());
    const boost::json::object p = boost::json::parse(it->payload).as_object();
    // to_number accepts whichever integer kind the parser chose; small values are parsed as
    // signed, so as_uint64() would throw.
    EXPECT_EQ(p.at("size").to_number<std::uint64_t>(), c.content.size());
    EXPECT_EQ(p.at("is_binary").as_bool(), c.binary);
    EXPECT_EQ(p.at("content_hash").as_string(), Sha256::of(c.content));
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The wide tolerance allows for slow runs and still tells seconds since the epoch from
    // milliseconds or nanoseconds.
    EXPECT_NEAR(p.at("mtime").as_double(), now, 120.0);
    // Compares the raw text because the order of the leading keys matters here, and lookups in the
    // parsed object would not show it.
    EXPECT_EQ(it->payload.rfind(R"({"game_id":"g1","path":)", 0), 0u) << it->payload;
  }
}

TEST_F(WatcherTest, EditorSaveByRenameIsReportedAsTheNewContent) {
  tree_.write("player.gd", "v1");
  tree_.write("enemy.gd", "e1");
  start("g1", tree_.root());
  // vim's default: move the old file aside, write a new one, drop the backup.
  fs::rename(tree_.path("player.gd"), tree_.path("player.gd~"));
  tree_.write("player.gd", "v2");
  fs::remove(tree_.path("player.gd~"));
  // Exactly one modification is expected: neither the short absence of player.gd nor the backup
  // file may show up as an outcome.
  EXPECT_EQ(settle(), (std::vector<Outcome>{changed("g1", "player.gd", "modify", "v2")}));
  // Many other editors: write a temporary sibling and rename it over the file.
  tree_.write("enemy.gd.swp.tmp", "e2");
  fs::rename(tree_.path("enemy.gd.swp.tmp"), tree_.path("enemy.gd"));
  // The temporary name must leave no trace either, and replacing a file that was already there
  // counts as "modify", not "create".
  EXPECT_EQ(settle(), (std::vector<Outcome>{changed("g1", "enemy.gd", "modify", "e2")}));
}

TEST_F(WatcherTest, SecondSaveInsideTheDebounceWindowStillReportsTheFinalContent) {
  tree_.write("main.gd", "v0");
  start("g1", tree_.root());
  tree_.write("main.gd", "v1");
  std::this_thread::sleep_for(100ms); // after the first re-check, inside the window
  tree_.write("main.gd", "v2");
  auto seen = settle();
  // Stops here on an empty list, since back() on it would be undefined.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), changed("g1", "main.gd", "modify", "v2")) << "the last report holds the final content";
  for (const auto& o : seen) EXPECT_EQ(o.event, kChange);
  // The first save may be reported separately or be absorbed by the second, so one and two reports
  // are both accepted.
  EXPECT_LE(seen.size(), 2u);
}

TEST_F(WatcherTest, LargeCopyIsReportedOnceWithItsFinalHash) {
  tree_.mkdir("assets");
  start("g1", tree_.root());
  constexpr size_t kChunk = 4u << 20, kChunks = 75; // 300 MiB
  Sha256 sha;
  {
    // The descriptor stays open through all 75 writes, so the file grows for a while before its
    // only close. A report made too early would carry the hash of a partial file.
    int fd = ::open(tree_.path("assets/big.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string chunk(kChunk, '\0');
    for (size_t i = 0; i < kChunks; ++i) {
      // Changes one byte in every 4096, which is enough to make the chunks differ: for i = 1 and j
      // = 4096 the value is 31 + 1 = 32.
      for (size_t j = 0; j < chunk.size(); j += 4096) chunk[j] = char(i * 31 + j / 4096);
      // Hashing while writing gives the expected value without reading the large file back.
      sha.update(chunk);
      ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), ssize_t(chunk.size()));
    }
    ::close(fd);
  }
  const std::string want = sha.hex();
  auto seen = settle();
  ASSERT_EQ(seen.size(), 1u) << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0], (Outcome{kChange, "g1", "assets/big.bin", "create", want}));
  fs::remove(tree_.path("assets/big.bin"));
}

TEST_F(WatcherTest, KnownHashesSilenceOnlyTheirGame) {
  TempTree second;
  start("g1", tree_.root());
  start("g2", second.root(), EngineKind::Web);
  auto known = watchers_->known_hashes();
  // Hashes are recorded before the files are written, as a check may run right after the write.
  // shared.json is known for g1 alone, everywhere.json for both games.
  known->set("g1", "shared.json", Sha256::of("same"));
  known->set_in_every_game("everywhere.json", Sha256::of("all"));
  for (const auto* root : {&tree_, &second}) {
    root->write("shared.json", "same");
    root->write("everywhere.json", "all");
  }
  // Reports of g2 that have already arrived stay in backlog_ for the settle("g2") that follows.
  EXPECT_EQ(settle("g1"), std::vector<Outcome>{}) << "g1 wrote these itself";
  EXPECT_EQ(settle("g2"), (std::vector<Outcome>{changed("g2", "shared.json", "create", "same")}));
  EXPECT_EQ(known->get("g2", "shared.json"), Sha256::of("same")) << "a report becomes the known hash";

  // Changed back to the content last written or reported: nothing to tell.
  tree_.write("shared.json", "changed");
  EXPECT_EQ(settle("g1"), (std::vector<Outcome>{changed("g1", "shared.json", "modify", "changed")}));
  // Keeps the second write apart from the first, so that the silence comes from the equal hash and
  // not from two writes being handled as one.
  std::this_thread::sleep_for(200ms);
  tree_.write("shared.json", "changed");
  EXPECT_EQ(settle("g1"), std::vector<Outcome>{});

  // A deletion forgets the hash, so the same content coming back is reported.
  fs::remove(second.path("shared.json"));
  EXPECT_EQ(settle("g2"), (std::vector<Outcome>{deleted("g2", "shared.json")}));
  EXPECT_EQ(known->get("g2", "shared.json"), std::nullopt);
  second.write("shared.json", "same");
  EXPECT_EQ(settle("g2"), (std::vector<Outcome>{changed("g2", "shared.json", "create", "same")}));
  EXPECT_EQ(known->get("g1", "shared.json"), Sha256::of("changed")) << "g1's entry untouched";
}

TEST_F(WatcherTest, ApplicationWriteThroughTemporaryFileIsNotReportedBack) {
  tree_.write("level.tscn", "v1");
  start("g1", tree_.root());
  // The hash of v2 is recorded while the file still holds v1, so it is in place when the rename
  // brings in the new content.
  watchers_->known_hashes()->set("g1", "level.tscn", Sha256::of("v2"));
  tree_.write("level.tscn.sync.tmp", "v2");
  fs::rename(tree_.path("level.tscn.sync.tmp"), tree_.path("level.tscn"));
  EXPECT_EQ(settle(), std::vector<Outcome>{});
}

// As the application writes: under the file's lock, the new hash recorded first, then
// the write (fsync, then rename), which takes a while. A re-check in between would find
// the previous content of our own against the new hash.
TEST_F(WatcherTest, ApplicationWritesBackToBackAreNeverReportedBack) {
  tree_.write("level.tscn", "v0");
  auto known = watchers_->known_hashes();
  known->set("g1", "level.tscn", Sha256::of("v0"));
  start("g1", tree_.root());
  const fs::path target = tree_.path("level.tscn");
  // The deadline is checked between rounds of 20 writes, so the last round completes and the file
  // ends as v20. Each round starts with v1 after v20, so every write changes the content.
  for (auto end = std::chrono::steady_clock::now() + 1500ms; std::chrono::steady_clock::now() < end;) {
    for (int i = 1; i <= 20; ++i) {
      const std::string content = "v" + std::to_string(i);
      // The lock lives to the end of the loop body and covers both steps. Released between them,
      // it would let a check compare the old content with the new hash.
      auto lock = mirror::PathLocks::shared().lock_blocking(target.string());
      known->set("g1", "level.tscn", Sha256::of(content));
      mirror::write_file_atomic(tree_.root(), target, content);
    }
  }
  EXPECT_EQ(settle(), std::vector<Outcome>{});
}

TEST_F(WatcherTest, ProtectedReadonlyImportAndUnknownExtensionsAreIgnored) {
  struct Case {
    EngineKind engine;
    std::vector<std::string> ignored;
    std::vector<std::string> reported;
  };
  // Near misses show how exact the rules are: icon.png.import is ignored but scene.IMPORT is
  // reported, and addons is ignored at the root of a Godot game but not below sub.
  const Case cases[] = {
      {EngineKind::Godot,
       {"node_modules/pkg/index.js", "sub/.git/config.txt", "export_presets.cfg", "deep/export_presets.cfg",
        "addons/plugin/plugin.gd", ".korvel/state.json", ".godot/imported/icon.png", "a/.godotrc.txt",
        "icon.png.import", "notes.exe", "Makefile", "kept.gd.local-20240101-000000"},
       {"scene.IMPORT", "README", "src/Node_Modules/x.js", "sub/addons/x.gd"}},
      {EngineKind::Web,
       {"vite.config.ts", "tsconfig.json", ".vite/deps/x.js", "main.gd", "icon.png.import"},
       {"src/main.tsx", "export_presets.cfg.json"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(mirror::to_string(c.engine));
    TempTree folder;
    const std::string game = "game" + std::to_string(++n);
    folder.mkdir("node_modules");
    folder.mkdir("addons");
    start(game, folder.root(), c.engine);
    // Taken after node_modules and addons exist and before any other folder does, so the later
    // difference counts only folders made by the writes below.
    const size_t watches = watchers_->status(game)->watches;
    for (const auto& p : c.ignored) folder.write(p, "content of " + p);
    for (const auto& p : c.reported) folder.write(p, "content of " + p);
    std::vector<Outcome> want;
    for (const auto& p : c.reported) want.push_back(changed(game, p, "create", "content of " + p));
    EXPECT_EQ(sorted(settle(game)), sorted(want));
    if (c.engine == EngineKind::Godot) {
      EXPECT_EQ(watchers_->status(game)->watches, watches + 6)
          << "sub, sub/addons, deep, a, src, src/Node_Modules; not node_modules, .git, addons, .korvel or .godot";
    }
    // Ends the watcher before folder goes out of scope at the end of this round.
    watchers_->stop(game);
  }
}

// A lost root must not look like the loss of its files, since each would then be reported as a
// deletion. Both ways of losing it are expected to give a single error naming the old path.
TEST_F(WatcherTest, DeletedOrMovedRootIsOneErrorAndNeverDeletions) {
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "moved" : "deleted");
    TempTree holder;
    auto root = holder.path("My Game");
    for (int i = 0; i < 60; ++i)
      holder.write("My Game/dir" + std::to_string(i % 4) + "/file" + std::to_string(i) + ".gd", "x");
    start("g1", root);
    // Empties the sink, so the wait below can only be ended by an error that comes after this
    // point.
    settle();
    if (move) fs::rename(root, holder.path("Trash"));
    else fs::remove_all(root);
    ASSERT_TRUE(sink_->wait_for(
        [](auto& ev) { return std::any_of(ev.begin(), ev.end(), [](auto& e) { return e.name == kError; }); }));
    wait_idle("g1");
    // inotify watches follow a folder through a rename, so a watcher that kept them would still
    // see this write under the new name.
    if (move) holder.write("Trash/dir0/after.gd", "late");
    std::this_thread::sleep_for(400ms); // longer than the deletion quiet time
    // settle() cannot be used here because the folder that would take its marker no longer exists
    // under that path.
    auto seen = take();
    ASSERT_EQ(seen.size(), 1u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0].event, kError);
    EXPECT_NE(seen[0].path.find(root.string()), std::string::npos) << seen[0].path;
    EXPECT_EQ(seen[0].game, "g1");
    watchers_->stop("g1");
  }
}

TEST_F(WatcherTest, OverflowRescanReportsEveryChangeOnce) {
  tree_.write("keep.gd", "k");
  tree_.write("edit.gd", "v1");
  tree_.write("drop.gd", "d");
  tree_.write("old/dir.gd", "o");
  tree_.write("old/node_modules/x.js", "protected");
  start("g1", tree_.root());
  settle();
  // The changes are made inside the callback to cover an edit, a deletion, new files, a nested new
  // folder and a renamed folder in one rescan.
  ASSERT_TRUE(watchers_->simulate_overflow("g1", [&] {
    tree_.write("edit.gd", "v2");
    fs::remove(tree_.path("drop.gd"));
    tree_.write("fresh.gd", "f");
    tree_.write("new/deep/n.gd", "n");
    fs::rename(tree_.path("old"), tree_.path("renamed"));
    tree_.write("renamed/node_modules/y.js", "protected");
  }));
  // keep.gd is absent because it did not change, and the node_modules files stay silent under both
  // folder names. The renamed file is expected as "create", where an ordinary rename gives
  // "modify".
  EXPECT_EQ(sorted(settle()),
            sorted({changed("g1", "edit.gd", "modify", "v2"), deleted("g1", "drop.gd"),
                    changed("g1", "fresh.gd", "create", "f"), changed("g1", "new/deep/n.gd", "create", "n"),
                    deleted("g1", "old/dir.gd"), changed("g1", "renamed/dir.gd", "create", "o")}));
  // Shows that a folder first found by the rescan is watched from then on.
  tree_.write("new/deep/after.gd", "a");
  EXPECT_EQ(settle(), (std::vector<Outcome>{changed("g1", "new/deep/after.gd", "create", "a")}));
}

// A new file written again before its first check ran (a busy machine, or checks
// that pause longer than the window) is reported once, as a creation.
TEST_F(WatcherTest, ANewFileWrittenAgainBeforeItsFirstCheckIsStillACreation) {
  WatcherTiming late_checks;
  late_checks.debounce = 50ms;
  late_checks.change_pause = 300ms;
  // Replaces the fixture's manager before anything is started on it, as the timing is passed at
  // construction. The 300 ms pause is longer than the 50 ms window, which lets both writes precede
  // the first check.
  watchers_ = std::make_unique<WatcherManager>(late_checks);
  start("g1", tree_.root());
  tree_.write("fresh.gd", "f1");
  std::this_thread::sleep_for(20ms); // the first close is read before the second write
  tree_.write("fresh.gd", "second");
  EXPECT_EQ(settle(), (std::vector<Outcome>{changed("g1", "fresh.gd", "create", "second")}));
}

// The first write also creates the burst folder, so some files may exist before it is watched.
// None may be missed, and none reported twice for being found in two ways.
TEST_F(WatcherTest, ManyFilesAtOnceAreEachReportedOnce) {
  start("g1", tree_.root());
  std::vector<Outcome> want;
  for (int i = 0; i < 400; ++i) {
    auto path = "burst/f" + std::to_string(i) + ".json";
    tree_.write(path, std::to_string(i));
    // Each file holds its own number, so a report with another file's hash would fail the
    // comparison.
    want.push_back(changed("g1", path, "create", std::to_string(i)));
  }
  EXPECT_EQ(sorted(settle()), sorted(want));
}

TEST_F(WatcherTest, StartStopAndRestart) {
  try {
    // A folder that does not exist must make start throw with the system's message and leave no
    // half-started watcher behind.
    watchers_->start(*app_, "g1", tree_.path("missing"), EngineKind::Godot);
    ADD_FAILURE() << "start succeeded";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(watchers_->is_watching("g1"));
  watchers_->stop("never-started"); // nothing to stop is no failure

  start("g1", tree_.root());
  start("g1", tree_.root()); // replaces the first watcher
  tree_.write("once.gd", "1");
  EXPECT_EQ(settle(), (std::vector<Outcome>{changed("g1", "once.gd", "create", "1")})) << "one watcher, one report";

  watchers_->stop("g1");
  EXPECT_FALSE(watchers_->is_watching("g1"));
  tree_.write("after-stop.gd", "2");
  // A marker would not be reported after stop, so a fixed wait has to stand in for settle().
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(take(), std::vector<Outcome>{});
}

TEST_F(WatcherTest, UnreadableFileIsAnErrorNotADeletion) {
  // Root can read the file whatever its mode, so the error under test would not occur.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  tree_.write("secret.gd", "s");
  start("g1", tree_.root());
  // Replaces the whole mode, so the stream below can still open the file for writing while reading
  // it back for the hash fails.
  fs::permissions(tree_.path("secret.gd"), fs::perms::owner_write); // writable, not readable
  {
    std::ofstream out(tree_.path("secret.gd"));
    out << "changed";
  }
  auto seen = settle();
  ASSERT_EQ(seen.size(), 1u) << ::testing::PrintToString(seen);
  EXPECT_EQ(seen[0].event, kError);
  EXPECT_NE(seen[0].path.find("secret.gd"), std::string::npos);
}

} // namespace
} // namespace korvel::watcher
