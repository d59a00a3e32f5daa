/*
 * Tests the rules for which paths may be uploaded and when a local file must be set aside before
 * the cloud's version replaces it, then the copying itself. Tables cover the pure decisions, and a
 * fixture gives the file tests a fresh game folder. A fixed time makes the name of each copy
 * predictable. preserve_unsynced joins the two halves: it applies the decision to the file on disk
 * and returns the relative path of the copy, or nothing when none was made.
 */
#include "reconcile/reconcile.hpp"

#include "core/error.hpp"
#include "core/sha256.hpp"
#include "mirror/paths.hpp"
#include "support/recording_events.hpp"
#include "support/temp_tree.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace korvel::reconcile {
namespace {

using std::chrono::system_clock;
const auto kWhen = system_clock::time_point(std::chrono::seconds(1740820502)); // 2025-03-01 09:15:02 UTC
// The same instant as kWhen in the form used in copy names; the two have to change together.
constexpr const char* kStamp = "20250301-091502";

// Union is not simply "Godot or Web": vite.config.ts passes the Godot rules yet fails Union.
// Suffixes are compared with case, so icon.IMPORT passes where icon.png.import does not.
TEST(IsUploadable, Table) {
  struct Case {
    const char* path;
    bool godot, web, uni;
  } cases[] = {
      {"icon.png.import", false, false, false},
      {"export_presets.cfg", false, false, false},
      {".korvel/state.json", false, false, false},
      {"scenes/main.tscn", true, false, true},
      {"main.tscn.local-20250301-091502", false, false, false},
      {"addons/x.gd", false, false, false},
      {"src/app.tsx", false, true, true},
      {"icon.IMPORT", true, false, true},
      {"README", true, true, true},
      {"node_modules/a.js", false, false, false},
      {"vite.config.ts", true, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_uploadable(RuleSet::Godot, c.path), c.godot) << c.path;
    EXPECT_EQ(is_uploadable(RuleSet::Web, c.path), c.web) << c.path;
    EXPECT_EQ(is_uploadable(RuleSet::Union, c.path), c.uni) << c.path;
  }
}

TEST(MustKeepLocal, Table) {
  using O = std::optional<std::string>;
  // synced is the hash recorded at the last sync and cloud the hash the cloud holds; an empty
  // value means never synced or deleted there. The file on disk has the hash "disk" in each row.
  struct Case {
    RuleSet set;
    const char* path;
    O synced, cloud;
    bool keep;
  } cases[] = {
      {RuleSet::Union, "a.gd", O{}, O{"disk"}, false},        // the cloud brings what is here
      {RuleSet::Union, "a.gd", O{}, O{"cloud"}, true},        // never synced
      {RuleSet::Union, "a.gd", O{}, O{}, true},               // never synced, cloud deletes
      {RuleSet::Union, "a.gd", O{"disk"}, O{"cloud"}, false}, // unchanged since the last sync
      {RuleSet::Union, "a.gd", O{"old"}, O{"cloud"}, true},   // edited here since
      {RuleSet::Union, "a.gd", O{"old"}, O{}, true},
      {RuleSet::Godot, "addons/p/x.gd", O{"old"}, O{"cloud"}, false}, // engine-owned
      {RuleSet::Web, "addons/p/x.gd", O{"old"}, O{"cloud"}, true},
      {RuleSet::Union, "icon.png.import", O{}, O{"cloud"}, false},
  };
  // A copy is needed when the disk hash equals neither the synced nor the cloud hash, since the
  // content then exists only here. Paths the rule set does not upload are exempt, as the addons
  // row shows for Godot against Web.
  for (const auto& c : cases) EXPECT_EQ(must_keep_local(c.set, c.path, "disk", c.synced, c.cloud), c.keep) << c.path;
}

// Fractions are cut off, not rounded: 09:15:02.999 still gives 091502.
TEST(LocalCopyStamp, UtcSeconds) { EXPECT_EQ(local_copy_stamp(kWhen + std::chrono::milliseconds(999)), kStamp); }

class KeepCopy : public ::testing::Test {
protected:
  fs::path at(std::string_view rel) { return mirror::safe_join(root, rel); }
  test::TempTree t;
  fs::path root = t.mkdir("game");
};

TEST_F(KeepCopy, NamesAndCountersInOneSecond) {
  t.write("game/scripts/player.gd", "mine");
  const std::string base = std::string("scripts/player.gd.local-") + kStamp;
  EXPECT_EQ(keep_local_copy(root, at("scripts/player.gd"), "scripts/player.gd", kWhen), base);
  // The plain name counts as the first copy, so the counter starts at 2 when the same second comes
  // again.
  EXPECT_EQ(keep_local_copy(root, at("scripts/player.gd"), "scripts/player.gd", kWhen), base + "-2");
  EXPECT_EQ(keep_local_copy(root, at("scripts/player.gd"), "scripts/player.gd", kWhen), base + "-3");
  EXPECT_EQ(t.read("game/" + base + "-3"), "mine");
  // The original stays in place: this is a copy, not a rename.
  EXPECT_EQ(t.read("game/scripts/player.gd"), "mine");
  t.write("game/README", "r");
  t.write("game/.gitignore", "g");
  // The suffix goes after the whole file name, so a name without an extension, or with only a
  // leading dot, is treated like the others.
  EXPECT_EQ(keep_local_copy(root, at("README"), "README", kWhen), std::string("README.local-") + kStamp);
  EXPECT_EQ(keep_local_copy(root, at(".gitignore"), ".gitignore", kWhen), std::string(".gitignore.local-") + kStamp);
}

TEST_F(KeepCopy, CopiesPermissionBitsAndLogs) {
  t.write("game/run.py", "#!/usr/bin/env python3\n");
  ::chmod(t.path("game/run.py").c_str(), 0754);
  auto& log = korvel::testing::LogCapture::install({"korvel::reconcile"});
  log.clear();
  auto copy = keep_local_copy(root, at("run.py"), "run.py", kWhen);
  struct stat st {};
  ASSERT_EQ(::stat(t.path("game/" + copy).c_str(), &st), 0);
  // The mask drops the file type and keeps the permission and special bits. 0754 is unlike the
  // usual creation defaults, so a match shows the bits came from the source.
  EXPECT_EQ(st.st_mode & 07777, 0754u);
  EXPECT_NE(log.text().find("warning [mirror] kept this computer's copy of run.py as " + copy), std::string::npos)
      << log.text();
}

TEST_F(KeepCopy, NeverWritesThroughALinkUnderTheCandidateName) {
  t.write("game/a.gd", "mine");
  // The link dangles, so a check that follows links would find the name free, and writing there
  // would create the file outside the game folder. The link itself has to count as taken, which
  // moves the copy on to "-2".
  t.symlink(t.path("outside/planted.gd"), std::string("game/a.gd.local-") + kStamp);
  EXPECT_EQ(keep_local_copy(root, at("a.gd"), "a.gd", kWhen), std::string("a.gd.local-") + kStamp + "-2");
  EXPECT_FALSE(t.exists("outside/planted.gd"));
}

TEST_F(KeepCopy, FailureNamesThePathAndLeavesNoCopy) {
  try {
    keep_local_copy(root, at("missing.gd"), "missing.gd", kWhen);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "keep local copy of missing.gd: No such file or directory (os error 2)");
  }
  // Root can read files regardless of their mode, so the unreadable case only works for an
  // ordinary user.
  if (geteuid() != 0) {
    t.write("game/locked.gd", "x");
    ::chmod(t.path("game/locked.gd").c_str(), 0);
    EXPECT_THROW(keep_local_copy(root, at("locked.gd"), "locked.gd", kWhen), Error);
    // A failed copy must not leave an empty file that looks like a kept version.
    EXPECT_FALSE(t.exists(std::string("game/locked.gd.local-") + kStamp));
  }
}

TEST_F(KeepCopy, PreserveKeepsOnlyUnsyncedEdits) {
  t.write("game/a.gd", "edited here");
  // A real digest is needed here because preserve_unsynced takes no disk hash and has to work from
  // the file's content.
  const std::string disk = Sha256::of("edited here");
  using O = std::optional<std::string>;
  struct Case {
    const char* name;
    RuleSet set;
    const char* rel;
    O synced, cloud;
    bool kept;
  } cases[] = {
      {"synced content", RuleSet::Union, "a.gd", O{disk}, O{"new"}, false},
      {"cloud brings it", RuleSet::Union, "a.gd", O{}, O{disk}, false},
      {"edited since sync", RuleSet::Union, "a.gd", O{"old"}, O{"new"}, true},
      {"never synced, deleted in cloud", RuleSet::Union, "a.gd", O{}, O{}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = preserve_unsynced(c.set, c.rel, root, at(c.rel), c.synced, c.cloud, kWhen);
    EXPECT_EQ(got.has_value(), c.kept);
    if (got) {
      EXPECT_EQ(t.read("game/" + *got), "edited here");
      // Removed so that the next case starts with a.gd alone in the folder.
      fs::remove(t.path("game/" + *got));
    }
  }
}

TEST_F(KeepCopy, PreserveIgnoresWhatIsNotARegularFileBelowTheRoot) {
  t.mkdir("game/folder.gd");
  t.write("outside/secret.gd", "secret");
  t.symlink(t.path("outside/secret.gd"), "game/link.gd");
  t.symlink(t.path("outside"), "game/linkdir");
  t.write("game/addons/p/x.gd", "engine");
  // The last path ends in a regular file, but its parent folder is a link that leads out of the
  // root, so checking only the final component would not be enough.
  for (const char* rel : {"missing.gd", "folder.gd", "link.gd", "linkdir/secret.gd"})
    EXPECT_EQ(preserve_unsynced(RuleSet::Union, rel, root, at(rel), std::nullopt, std::nullopt, kWhen), std::nullopt)
        << rel;
  using O = std::optional<std::string>;
  // The hashes alone would call for a copy; the Godot rules exempt addons.
  EXPECT_EQ(preserve_unsynced(RuleSet::Godot, "addons/p/x.gd", root, at("addons/p/x.gd"), O{"old"}, O{"new"}, kWhen),
            std::nullopt);
  // A copy of linkdir/secret.gd would have landed beside its source, so outside must still hold
  // one entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(t.path("outside")), fs::directory_iterator()), 1);
}

TEST_F(KeepCopy, UnreadableFileIsKeptOrTheFailureReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads everything";
  t.write("game/locked.gd", "x");
  ::chmod(t.path("game/locked.gd").c_str(), 0);
  try {
    // Never synced and absent from the cloud, this file would need a copy. Returning nullopt would
    // tell the caller there was nothing to keep, so the failure has to be thrown.
    preserve_unsynced(RuleSet::Union, "locked.gd", root, at("locked.gd"), std::nullopt, std::nullopt, kWhen);
    ADD_FAILURE();
  } catch (const Error& e) { EXPECT_STREQ(e.what(), "keep local copy of locked.gd: Permission denied (os error 13)"); }
}

} // namespace
} // namespace korvel::reconcile
