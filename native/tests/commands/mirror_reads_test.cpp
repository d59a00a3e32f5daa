// The mirror pass's decision, reads and hashes through korvel-headless on real folders
// and a real state database.
#include "commands/mirror_context.hpp"
#include "core/base64.hpp"
#include "mirror_fixture.hpp"

#include <sys/stat.h>

#include <type_traits>

namespace {
using namespace korvel::test;
using korvel::Sha256;
using korvel::store::Store;

// ---- mirror_file_action: the decision table ------------------------------------------

TEST_F(Mirror, DecisionTable) {
  // Three different contents, so their hashes differ: what is on disk, what the cloud has and what
  // both had at the last sync. The action comes from comparing those three hashes.
  const std::string L = "local", C = "cloud", S = "synced";
  put("same.gd", L);
  put("cloud_only_changed.gd", L);
  put("local_only_changed.gd", L);
  put("both_changed.gd", L);
  put("never_synced.gd", L);
  put("addons/plugin.gd", L); // engine-owned: never uploaded
  put("icon.png.import", L);
  // A directory under a file's name has nothing to hash, so the table expects the same answer as
  // for a missing file.
  std::filesystem::create_directories(file("folder.gd"));
  with_store([&](Store& s) {
    // Synced equals local, so the disk file is untouched since the last sync and the cloud's newer
    // content may replace it.
    s.set_synced_hash("1", "cloud_only_changed.gd", H(L));
    // Synced equals cloud, so only the disk changed. This is the one state in the table that leads
    // to an upload.
    s.set_synced_hash("1", "local_only_changed.gd", H(C));
    // Local, synced and cloud all differ here, and the cloud wins: the table expects a download.
    s.set_synced_hash("1", "both_changed.gd", H(S));
    // The same hashes as local_only_changed.gd, which uploads. The download expected for this path
    // and the .import one therefore comes from the path alone.
    s.set_synced_hash("1", "addons/plugin.gd", H(C));
    s.set_synced_hash("1", "icon.png.import", H(C));
    // Recorded with an outdated hash on purpose: the check after the loop can then tell that the
    // in_sync answer rewrote the row.
    s.set_synced_hash("1", "same.gd", H(S));
  });
  // has_size is true where a regular file was found. The size is then that of L, 5 bytes, even
  // when the action is download; otherwise local_size must be null. Names that other commands
  // refuse, such as ../outside.gd or one of 256 bytes, count as not found here and give no error.
  struct Case {
    std::string path;
    std::string cloud;
    std::string action;
    bool has_size;
  } cases[] = {
      {"missing.gd", H(C), "download", false},
      {"folder.gd", H(C), "download", false},
      {"../outside.gd", H(C), "download", false},
      {std::string(256, 'n'), H(C), "download", false},
      {"same.gd", H(L), "in_sync", true},
      {"never_synced.gd", H(C), "download", true},
      {"cloud_only_changed.gd", H(C), "download", true},
      {"local_only_changed.gd", H(C), "upload", true},
      {"addons/plugin.gd", H(C), "download", true},
      {"icon.png.import", H(C), "download", true},
      {"both_changed.gd", H(C), "download", true},
  };
  for (const auto& c : cases) {
    bj::value r = ok("mirror_file_action", args({{"path", bj::value(c.path)}, {"cloudHash", bj::value(c.cloud)}}));
    EXPECT_EQ(r.at("action"), bj::value(c.action)) << c.path;
    if (c.has_size) EXPECT_EQ(r.at("local_size"), bj::value(L.size())) << c.path;
    else EXPECT_TRUE(r.at("local_size").is_null()) << c.path;
  }
  with_store([&](Store& s) { EXPECT_EQ(s.synced_hash("1", "same.gd"), H(L)) << "in_sync records the cloud hash"; });
}

// ---- read_local_file / hash_local_mirror_file ----------------------------------------

TEST_F(Mirror, ReadCases) {
  // 8 MiB, and the limit is inclusive: a file of exactly this size is read, one byte more is
  // refused.
  const size_t limit = 8388608;
  put("exact.bin", std::string(limit, 'a'));
  put("over.bin", std::string(limit + 1, 'a'));
  // The only invalid UTF-8 byte sits at offset 8500, past the first 8192, so a check of just the
  // first 8 KiB would take this file for text.
  std::string late_bad(9000, 'a');
  late_bad[8500] = '\xff';
  put("late_bad.txt", late_bad);
  put("empty.txt", "");
  // The explicit length keeps all 5 bytes; without it the string would end at the NUL and hold
  // just "ab". NUL is valid UTF-8, yet the file must still come back as base64.
  put("nul.bin", std::string("ab\0cd", 5));
  put("text.gd", "caf\xC3\xA9\n");

  bj::value exact = ok("read_local_file", args({{"path", "exact.bin"}}));
  EXPECT_EQ(exact.at("size"), bj::value(limit));
  EXPECT_EQ(err("read_local_file", args({{"path", "over.bin"}})), "file_too_large");

  bj::value bad = ok("read_local_file", args({{"path", "late_bad.txt"}}));
  EXPECT_EQ(bad.at("encoding"), bj::value("base64")) << "the whole file decides";
  EXPECT_EQ(bad.at("is_binary"), bj::value(true));
  EXPECT_EQ(korvel::base64::decode(std::string(bad.at("content").as_string())), late_bad);
  EXPECT_EQ(bad.at("content_hash"), bj::value(H(late_bad)));

  // Comparing the whole object also fixes the set of keys: an added or missing field fails the
  // test, while key order does not matter.
  EXPECT_EQ(ok("read_local_file", args({{"path", "empty.txt"}})),
            bj::parse(R"({"path":"empty.txt","content":"","encoding":"utf-8","content_hash":")" + H("") +
                      R"(","size":0,"is_binary":false})"));
  EXPECT_EQ(ok("read_local_file", args({{"path", "nul.bin"}})).at("encoding"), bj::value("base64"));
  bj::value text = ok("read_local_file", args({{"path", "text.gd"}}));
  EXPECT_EQ(text.at("content"), bj::value("caf\xC3\xA9\n"));
  EXPECT_EQ(text.at("encoding"), bj::value("utf-8"));

  EXPECT_FALSE(err("read_local_file", args({{"path", "missing.gd"}})).empty());
  // One byte over the longest allowed name. Reading reports it as an error, where
  // mirror_file_action answers download.
  EXPECT_EQ(err("read_local_file", args({{"path", boost::json::value(std::string(256, 'n'))}})),
            "unsupported_name: name longer than 255 bytes");
  // Built by hand because args() fills in game "1", the only game the fixture links.
  EXPECT_EQ(err("read_local_file", {{"gameId", "2"}, {"path", "a"}}), "Game 2 is not linked");

  EXPECT_EQ(ok("hash_local_mirror_file", args({{"path", "text.gd"}})), bj::value(H("caf\xC3\xA9\n")));
  // A missing file is an ordinary answer when hashing, null, although reading the same path is an
  // error.
  EXPECT_TRUE(ok("hash_local_mirror_file", args({{"path", "missing.gd"}})).is_null());
  EXPECT_TRUE(ok("hash_local_mirror_file", args({{"path", "scripts"}})).is_null());
  EXPECT_TRUE(ok("mark_known_hash", {{"path", ""}, {"hash", ""}}).is_null());
}

// {paths} hashes many files in one call, in the order asked; whatever a single call
// would answer null for (or fail on) is null in its place.
TEST_F(Mirror, HashBatchKeepsOrderAndNullsWhatIsNoFile) {
  put("a.gd", "one");
  put("deep/b.gd", "two");
  std::filesystem::create_directories(file("folder.gd"));
  // The target is a regular file inside the same folder and still the link gives null, so links
  // are not followed even when they stay in the mirror.
  std::filesystem::create_symlink(file("a.gd"), file("link.gd"));
  // The order is neither alphabetical nor that of creation, and a.gd is asked for twice: each
  // entry gets its own answer, with duplicates kept.
  bj::array paths{"deep/b.gd", "missing.gd", "folder.gd", "../outside.gd", bj::value(std::string(256, 'n')),
                  "link.gd",   "a.gd",       "a.gd"};
  bj::array want{bj::value(H("two")), nullptr, nullptr, nullptr, nullptr, nullptr, bj::value(H("one")),
                 bj::value(H("one"))};
  EXPECT_EQ(ok("hash_local_mirror_file", args({{"paths", paths}})), bj::value(want));
  EXPECT_EQ(ok("hash_local_mirror_file", args({{"paths", bj::array{}}})), bj::value(bj::array{}));

  // With both keys present, path wins and the reply is a single hash, not an array.
  EXPECT_EQ(ok("hash_local_mirror_file", args({{"path", "a.gd"}, {"paths", bj::array{"deep/b.gd"}}})),
            bj::value(H("one")))
      << "a path names one file";
  EXPECT_EQ(err("hash_local_mirror_file", {{"gameId", "2"}, {"paths", bj::array{"a.gd"}}}), "Game 2 is not linked");
  EXPECT_EQ(err("hash_local_mirror_file", args({})), "command hash_local_mirror_file missing required key paths");
  bj::array too_many;
  // One entry over the limit. The same name is repeated, so the limit counts entries and not
  // distinct files.
  for (int i = 0; i < 10001; ++i) too_many.push_back("a.gd");
  EXPECT_EQ(err("hash_local_mirror_file", args({{"paths", too_many}})), "too many paths: 10001 (at most 10000)");
}

// ---- the contexts the commands get ----------------------------------------------------

template <class C>
concept ReachesSync = requires(const C& c) {
  // Only checked for being valid, never run: a type without a const-callable sync() makes the
  // concept false instead of breaking the build.
  c.sync();
};
template <class C>
concept ReachesWatcher = requires(const C& c) {
  c.watcher();
};

// Reads and hashes get the store alone: nothing there can ask it for a sync session or
// the watcher, which may not be managed at all. A full context serves wherever the
// store alone would.
TEST(MirrorContexts, AStoreOnlyContextCannotReachTheOtherManagers) {
  using korvel::commands::MirrorContext;
  using korvel::commands::StoreContext;
  // Checked while compiling, so giving StoreContext either accessor stops this test from building.
  static_assert(!ReachesSync<StoreContext> && !ReachesWatcher<StoreContext>);
  static_assert(ReachesSync<MirrorContext> && ReachesWatcher<MirrorContext>);
  // Lets a function that takes a const StoreContext& be called with a full context.
  static_assert(std::is_convertible_v<const MirrorContext&, const StoreContext&>);
}

} // namespace
