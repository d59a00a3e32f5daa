// The inotify layer on real temporary folders: the raw kinds and paths it reports,
// recursive watches of new, moved-in and moved-out folders, the end of the root, and
// the rescan after a queue overflow.
#include "watcher/linux_inotify_watcher.hpp"

#include "core/error.hpp"
#include "support/temp_tree.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <condition_variable>
#include <mutex>

namespace korvel::watcher {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempTree;

// Runs InotifyWatcher on real temporary folders and compares what its callback delivers with lists
// of Seen entries. The fixture's start puts a watcher on tree_, whose items pass through record
// into seen_ under a mutex. A test then changes the tree and calls drain, which uses a marker file
// as a fence and returns what came before it, so start has to come before the first drain. The
// tests for the end of the root and for a failing start build their own watchers, because they
// need other roots.
struct Seen {
  RawKind kind;
  std::string rel; // below the root; "!" + message for an error, "!!" + message when the root went
};

bool operator==(const Seen& a, const Seen& b) { return a.kind == b.kind && a.rel == b.rel; }
std::ostream& operator<<(std::ostream& os, const Seen& s) { return os << int(s.kind) << ":" << s.rel; }

class LayerTest : public ::testing::Test {
protected:
  // Call this once the initial files are in place, so that writing them causes no events. The
  // settle time matters for new files that are never closed after writing; the test for those
  // shortens it to 100 ms.
  void start(std::chrono::milliseconds settle = 1000ms) {
    InotifyWatcher::Options options;
    // Matches the last path component only, so a folder of this name is skipped at any depth, such
    // as x/skipme.
    options.skip_dir = [this](const fs::path& dir) { return dir.filename() == "skipme"; };
    options.create_settle = settle;
    watcher_ = std::make_unique<InotifyWatcher>([this](RawItem item) { record(std::move(item)); }, options);
    watcher_->watch(tree_.root());
  }

  // An event with several paths becomes one entry for each path, relative to the root so that
  // expectations do not depend on the temporary folder's name. Errors are stored in the same list,
  // so an unexpected one makes a comparison fail instead of passing unnoticed.
  void record(RawItem item) {
    std::lock_guard lock(mutex_);
    if (auto* e = std::get_if<RawEvent>(&item)) {
      for (const auto& p : e->paths) seen_.push_back({e->kind, fs::relative(p, tree_.root()).string()});
    } else {
      auto& err = std::get<RawError>(item);
      seen_.push_back({RawKind::Other, (err.root_gone ? "!!" : "!") + err.message});
    }
    cv_.notify_all();
  }

  // Writes a marker file and waits for its event: the kernel reports in order, so
  // everything before it has been delivered. Answers what was seen before it.
  std::vector<Seen> drain() {
    // The counter gives each call its own marker, so an entry from an earlier drain cannot end
    // this wait.
    const std::string name = "zz-marker-" + std::to_string(++markers_);
    tree_.write(name, "x");
    std::unique_lock lock(mutex_);
    bool ok = cv_.wait_for(lock, 20s, [&] {
      for (const auto& s : seen_)
        if (s.rel == name) return true;
      return false;
    });
    EXPECT_TRUE(ok) << "no event for " << name;
    std::vector<Seen> out;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test that leaves the markers out.
    for (const auto& s : seen_)
      if (s.rel.rfind("zz-marker-", 0) != 0) out.push_back(s);
    // Emptied under the same lock as the copy, so the next drain returns only entries that arrive
    // after this one.
    seen_.clear();
    return out;
  }

  // Copies the entries without clearing them, so a later drain returns the same ones again.
  std::vector<Seen> wait_for_count(size_t n) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(cv_.wait_for(lock, 20s, [&] { return seen_.size() >= n; })) << "only " << seen_.size();
    return seen_;
  }

  TempTree tree_;
  TempTree outside_;
  std::unique_ptr<InotifyWatcher> watcher_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Seen> seen_;
  int markers_ = 0;
};

using Kinds = std::vector<Seen>;

TEST_F(LayerTest, FileChangesGiveOneRawEventEach) {
  tree_.write("old.txt", "1");
  tree_.write("gone.txt", "1");
  tree_.write("from.txt", "1");
  start();
  struct Case {
    const char* name;
    std::function<void()> act;
    Kinds want;
  };
  // The cases share one tree and build on each other, so their order matters: in.txt has to be
  // moved in before it can be moved out, and the last case reads the to.txt made by the rename.
  const Case cases[] = {
      {"a new file is reported once, as created, when closed",
       [&] { tree_.write("new.txt", "hello"); },
       {{RawKind::Create, "new.txt"}}},
      {"a rewrite is a modification", [&] { tree_.write("old.txt", "2"); }, {{RawKind::Modify, "old.txt"}}},
      {"a deletion is a removal", [&] { fs::remove(tree_.path("gone.txt")); }, {{RawKind::Remove, "gone.txt"}}},
      {"a rename within the tree",
       [&] { fs::rename(tree_.path("from.txt"), tree_.path("to.txt")); },
       {{RawKind::Remove, "from.txt"}, {RawKind::Modify, "to.txt"}}},
      {"a file moved in",
       [&] {
         outside_.write("in.txt", "x");
         fs::rename(outside_.path("in.txt"), tree_.path("in.txt"));
       },
       {{RawKind::Modify, "in.txt"}}},
      {"a file moved out",
       [&] { fs::rename(tree_.path("in.txt"), outside_.path("back.txt")); },
       {{RawKind::Remove, "in.txt"}}},
      {"a hard link gets no close: reported at once",
       [&] { fs::create_hard_link(tree_.path("old.txt"), tree_.path("link.txt")); },
       {{RawKind::Create, "link.txt"}}},
      {"attribute changes and reads are not reported",
       [&] {
         fs::permissions(tree_.path("old.txt"), fs::perms::owner_read, fs::perm_options::remove);
         (void)tree_.read("to.txt");
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    EXPECT_EQ(drain(), c.want);
  }
}

TEST_F(LayerTest, NewNestedFoldersAreWatchedAtOnce) {
  start();
  // mkdir -p and an immediate write inside: the file may land before the deepest watch
  // exists; the scan of each new folder finds it.
  fs::create_directories(tree_.path("a/b/c"));
  tree_.write("a/b/c/deep.gd", "x");
  auto seen = drain();
  ASSERT_FALSE(seen.empty());
  // The file may be found by a folder scan or through its own event, so neither the number of
  // entries nor their kind is fixed here, only the path.
  for (const auto& s : seen) EXPECT_EQ(s.rel, "a/b/c/deep.gd");
  tree_.write("a/b/c/later.gd", "y");
  EXPECT_EQ(drain(), (Kinds{{RawKind::Create, "a/b/c/later.gd"}}));
  // The root, a, a/b and a/b/c.
  EXPECT_EQ(watcher_->watch_count(), 4u);
}

TEST_F(LayerTest, FoldersMovedInOutAndRenamed) {
  tree_.write("stay/x.gd", "1");
  tree_.write("stay/sub/y.gd", "2");
  start();
  ASSERT_EQ(watcher_->watch_count(), 3u);

  outside_.write("pack/p.gd", "1");
  outside_.write("pack/inner/q.gd", "2");
  fs::rename(outside_.path("pack"), tree_.path("pack"));
  auto in = drain();
  std::sort(in.begin(), in.end(), [](auto& a, auto& b) { return a.rel < b.rel; });
  // The kernel reports only the move of pack itself, so the entries for the files inside have to
  // come from a scan. They carry Modify, like a single file moved in.
  EXPECT_EQ(in, (Kinds{{RawKind::Modify, "pack/inner/q.gd"}, {RawKind::Modify, "pack/p.gd"}}));
  EXPECT_EQ(watcher_->watch_count(), 5u);
  tree_.write("pack/inner/r.gd", "3");
  EXPECT_EQ(drain(), (Kinds{{RawKind::Create, "pack/inner/r.gd"}})) << "moved-in folders are watched";

  // A folder renamed inside the tree must give a removal under the old path and a modification
  // under the new one for each file, including those in subfolders.
  fs::rename(tree_.path("stay"), tree_.path("moved"));
  auto renamed = drain();
  std::sort(renamed.begin(), renamed.end(), [](auto& a, auto& b) { return a.rel < b.rel; });
  EXPECT_EQ(renamed, (Kinds{{RawKind::Modify, "moved/sub/y.gd"},
                            {RawKind::Modify, "moved/x.gd"},
                            {RawKind::Remove, "stay/sub/y.gd"},
                            {RawKind::Remove, "stay/x.gd"}}));

  fs::rename(tree_.path("pack"), outside_.path("pack-out"));
  auto out = drain();
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.rel < b.rel; });
  // Once the folder has left, its files can no longer be listed at the old path, so the watcher
  // must have remembered them. That includes r.gd, which was written after the move in.
  EXPECT_EQ(out, (Kinds{{RawKind::Remove, "pack/inner/q.gd"},
                        {RawKind::Remove, "pack/inner/r.gd"},
                        {RawKind::Remove, "pack/p.gd"}}));
  EXPECT_EQ(watcher_->watch_count(), 3u) << "watches of a folder moved out are removed";
  // An inotify watch follows the folder itself and not its path, so a watch left on inner would
  // still report this write.
  outside_.write("pack-out/inner/after.gd", "4");
  EXPECT_EQ(drain(), Kinds{}) << "nothing is reported from outside the tree";
}

TEST_F(LayerTest, SkippedFoldersGetNoWatch) {
  tree_.write("skipme/a.gd", "1");
  start();
  EXPECT_EQ(watcher_->watch_count(), 1u);
  tree_.write("skipme/b.gd", "2");
  tree_.write("skipme/deeper/c.gd", "3");
  // Here the skipped folder appears after the start, inside a new folder, so the filter must also
  // apply to folders found while running. The count goes from 1 to 2 for x alone.
  fs::create_directories(tree_.path("x/skipme"));
  tree_.write("x/skipme/d.gd", "4");
  EXPECT_EQ(drain(), Kinds{});
  EXPECT_EQ(watcher_->watch_count(), 2u) << "only x was added";
}

TEST_F(LayerTest, FileWrittenInManyChunksIsReportedOnceWhenClosed) {
  start();
  {
    int fd = ::open(tree_.path("big.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::string chunk(1 << 20, 'z');
    // These 32 writes of 1 MiB go through one open descriptor, and none of them may cause a report
    // of its own.
    for (int i = 0; i < 32; ++i) ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), ssize_t(chunk.size()));
    ::close(fd);
  }
  EXPECT_EQ(drain(), (Kinds{{RawKind::Create, "big.bin"}}));
}

TEST_F(LayerTest, NewFileNeverClosedForWritingIsReportedOnceSettled) {
  start(100ms);
  // A descriptor opened read-only creates the file, but its close is not a close after writing.
  // The report can therefore come only from the settle time.
  int fd = ::open(tree_.path("readonly-create.txt").c_str(), O_RDONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  auto seen = wait_for_count(1);
  EXPECT_EQ(seen.front(), (Seen{RawKind::Create, "readonly-create.txt"}));
  // wait_for_count left its entry in place, so exactly one entry here means that the file was not
  // reported a second time.
  EXPECT_EQ(drain(), (Kinds{{RawKind::Create, "readonly-create.txt"}}));
}

TEST_F(LayerTest, RootDeletedOrMovedIsOneErrorAndNothingElse) {
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "moved" : "deleted");
    TempTree holder;
    auto root = holder.path("game");
    for (int i = 0; i < 30; ++i) holder.write("game/d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".gd", "x");
    std::vector<RawItem> items;
    std::mutex m;
    std::condition_variable cv;
    // Declared after items, m and cv, which its callback uses, so it is destroyed before them.
    InotifyWatcher w(
        [&](RawItem item) {
          std::lock_guard lock(m);
          items.push_back(std::move(item));
          cv.notify_all();
        },
        {});
    w.watch(root);
    if (move) fs::rename(root, holder.path("elsewhere"));
    else fs::remove_all(root);
    std::unique_lock lock(m);
    // Reads items without locking, so the caller must hold the mutex. The wait below does so
    // whenever it runs its predicate.
    auto root_errors = [&] {
      return std::count_if(items.begin(), items.end(), [](auto& i) {
        auto* e = std::get_if<RawError>(&i);
        return e && e->root_gone;
      });
    };
    ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return root_errors() > 0; }));
    // The callback needs this mutex to add an item. If it stayed locked during the sleep, late
    // events would be held back and the checks below could not see them.
    lock.unlock();
    if (move) holder.write("elsewhere/d0/after.gd", "late"); // a moved tree is not followed
    std::this_thread::sleep_for(100ms);
    lock.lock();
    EXPECT_EQ(root_errors(), 1);
    auto& last = items.back();
    ASSERT_TRUE(std::holds_alternative<RawError>(last)) << "nothing after the root's end";
    EXPECT_NE(std::get<RawError>(last).message.find(move ? "was moved" : "was deleted"), std::string::npos);
    EXPECT_EQ(w.watch_count(), 0u);
  }
}

TEST_F(LayerTest, OverflowRescanReportsEveryMissedChangeOnce) {
  tree_.write("keep.gd", "same");
  tree_.write("edit.gd", "v1");
  tree_.write("drop.gd", "x");
  tree_.write("dir/old.gd", "x");
  tree_.write("ren/a.gd", "x");
  start();
  const size_t watches_before = watcher_->watch_count();
  watcher_->simulate_overflow([&] {
    // The size goes from 2 to 9 bytes, so the change shows even if both writes get the same
    // modification time.
    tree_.write("edit.gd", "v2 longer");
    fs::remove(tree_.path("drop.gd"));
    tree_.write("fresh.gd", "new");
    tree_.write("newdir/deep/n.gd", "n");
    fs::remove_all(tree_.path("dir"));
    fs::rename(tree_.path("ren"), tree_.path("ren2"));
  });
  auto seen = drain();
  std::sort(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.rel < b.rel; });
  // The rescan compares states and sees no rename, so ren2/a.gd is a Create here, where a rename
  // seen live gives Modify. The unchanged keep.gd must not appear.
  EXPECT_EQ(seen, (Kinds{{RawKind::Remove, "dir/old.gd"},
                         {RawKind::Remove, "drop.gd"},
                         {RawKind::Modify, "edit.gd"},
                         {RawKind::Create, "fresh.gd"},
                         {RawKind::Create, "newdir/deep/n.gd"},
                         {RawKind::Remove, "ren/a.gd"},
                         {RawKind::Create, "ren2/a.gd"}}));
  EXPECT_EQ(watcher_->watch_count(), watches_before + 1) << "dir and ren went, newdir, newdir/deep and ren2 came";
  tree_.write("newdir/deep/later.gd", "l");
  EXPECT_EQ(drain(), (Kinds{{RawKind::Create, "newdir/deep/later.gd"}})) << "folders found by the rescan are watched";
}

// The failure has to come out of watch itself as an Error, since the callback here discards its
// items. The message must hold both the system's reason and the folder, so that a reader can tell
// which root failed.
TEST(InotifyWatcherStart, FolderThatCannotBeWatchedIsAnError) {
  TempTree tree;
  tree.write("file.txt", "x");
  const struct {
    const char* name;
    fs::path root;
    const char* text;
  } cases[] = {
      {"missing", tree.path("missing"), "No such file or directory"},
      {"a file", tree.path("file.txt"), "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InotifyWatcher w([](RawItem) {}, {});
    try {
      w.watch(c.root);
      ADD_FAILURE() << "watch succeeded";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.root.string()), std::string::npos) << e.what();
    }
  }
}

} // namespace
} // namespace korvel::watcher
