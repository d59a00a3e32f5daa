// Every way of touching a mirror file refuses links planted below the root, with the
// kernel's openat2 and with the component-by-component walk alike.
#include "mirror/beneath.hpp"
#include "mirror/atomic_write.hpp"
#include "mirror/hashing.hpp"
#include "mirror/paths.hpp"

#include "support/temp_tree.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

namespace korvel::mirror {
namespace {

// Runs the mirror's file operations on a small tree in which some names below the root are links
// leading out of it. The Beneath tests run once per resolver, chosen in SetUp and reset in
// TearDown, and build their paths from the root with at(). Exceptions, message texts and the files
// left on disk are compared, so both resolvers must agree down to the wording. The plain tests at
// the end cover path splitting, hashing without a root and temporary names.
constexpr const char* kEmptySha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// Digest of the three bytes "abc", the content SetUp gives to player.gd; the one above belongs to
// an empty file.
constexpr const char* kAbcSha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

enum class Resolve { Openat2, Walk };

class Beneath : public ::testing::TestWithParam<Resolve> {
protected:
  void SetUp() override {
    testing::force_component_walk(GetParam() == Resolve::Walk);
    root = t.mkdir("game");
    t.write("outside/secret.txt", "secret");
    t.write("game/scripts/player.gd", "abc");
    // The links differ in kind: to a folder, to a file, to nothing, and a relative one inside a
    // subfolder. Together they put a link both in the middle and at the end of a path.
    t.symlink(t.path("outside"), "game/linked_dir");
    t.symlink(t.path("outside/secret.txt"), "game/linked_file.txt");
    t.symlink(t.path("outside/missing.txt"), "game/dangling.txt");
    t.symlink("../outside", "game/scripts/up");
  }
  // The choice would otherwise carry over into the tests that follow.
  void TearDown() override { testing::force_component_walk(false); }

  fs::path at(std::string_view rel) { return safe_join(root, rel); }

  test::TempTree t;
  fs::path root;
};

// Gives "" when nothing is thrown, so an operation that wrongly succeeds fails the comparison with
// the expected text.
std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
    return "";
  } catch (const std::exception& e) { return e.what(); }
}

TEST_P(Beneath, RefusesLinksForEveryOperation) {
  // Following the last two when writing would create outside/missing.txt and outside/new, which is
  // why their absence is checked below.
  const std::vector<std::string> through = {"linked_dir/secret.txt", "linked_file.txt", "scripts/up/secret.txt",
                                            "dangling.txt", "linked_dir/new/deeper.txt"};
  for (const auto& rel : through) {
    SCOPED_TRACE(rel);
    const auto abs = at(rel);
    EXPECT_THROW(hash_file(root, abs), LinkRefused);
    EXPECT_THROW(open_regular_file(root, abs), LinkRefused);
    EXPECT_THROW(open_beneath(root, abs, O_RDONLY), LinkRefused);
    EXPECT_THROW(write_file_atomic(root, abs, "pwned"), LinkRefused);
    EXPECT_THROW(remove_file_beneath(root, abs), LinkRefused);
  }
  EXPECT_THROW(create_dirs_beneath(root, at("linked_dir/sub")), LinkRefused);
  // A link on the way is refused even here, although a link as the last name is reported rather
  // than refused.
  EXPECT_THROW(lstat_beneath(root, at("linked_dir/secret.txt")), LinkRefused);
  // Nothing outside was read, changed, created or removed.
  EXPECT_EQ(t.read("outside/secret.txt"), "secret");
  EXPECT_FALSE(t.exists("outside/missing.txt"));
  EXPECT_FALSE(t.exists("outside/new"));
  EXPECT_FALSE(t.exists("outside/sub"));
  // Removal refuses the link too, instead of deleting the link itself.
  EXPECT_TRUE(t.exists("game/linked_file.txt"));
  EXPECT_EQ(error_of([&] { hash_file(root, at("linked_dir/secret.txt")); }),
            link_refused_text("linked_dir/secret.txt"));
}

TEST_P(Beneath, LstatReportsTheLinkItself) {
  auto st = lstat_beneath(root, at("linked_file.txt"));
  ASSERT_TRUE(st);
  EXPECT_TRUE(S_ISLNK(st->st_mode));
  // A missing folder, a file used as a folder and a missing root all give an empty result, not an
  // exception.
  EXPECT_FALSE(lstat_beneath(root, at("nothing/here.txt")));
  EXPECT_FALSE(lstat_beneath(root, at("scripts/player.gd/below")));
  EXPECT_FALSE(lstat_beneath(t.path("no-root"), t.path("no-root/x")));
  auto file = lstat_beneath(root, at("scripts/player.gd"));
  ASSERT_TRUE(file);
  EXPECT_TRUE(S_ISREG(file->st_mode));
  EXPECT_EQ(file->st_size, 3);
}

TEST_P(Beneath, HashesRegularFilesOnly) {
  EXPECT_EQ(hash_file(root, at("scripts/player.gd")), kAbcSha);
  t.write("game/empty.txt", "");
  EXPECT_EQ(hash_file(root, at("empty.txt")), kEmptySha);
  EXPECT_EQ(error_of([&] { hash_file(root, at("scripts")); }), "Is a directory (os error 21)");
  EXPECT_EQ(error_of([&] { hash_file(root, at("missing.gd")); }), "No such file or directory (os error 2)");
  // A FIFO must never hang the caller.
  ASSERT_EQ(mkfifo(t.path("game/pipe.gd").c_str(), 0600), 0);
  EXPECT_EQ(error_of([&] { hash_file(root, at("pipe.gd")); }), "not a regular file");
  // Root may read a file whatever its permission bits, so the check makes sense only for other
  // users.
  if (geteuid() != 0) {
    t.write("game/locked.gd", "x");
    fs::permissions(t.path("game/locked.gd"), fs::perms::none);
    EXPECT_EQ(error_of([&] { hash_file(root, at("locked.gd")); }), "Permission denied (os error 13)");
  }
}

TEST_P(Beneath, RootReachedThroughALinkIsTrusted) {
  t.symlink(root, "alias");
  // Links are refused only below the root; the path to the root may itself contain one.
  EXPECT_EQ(hash_file(t.path("alias"), safe_join(t.path("alias"), "scripts/player.gd")), kAbcSha);
}

TEST_P(Beneath, AtomicWriteCreatesFoldersAndReplaces) {
  write_file_atomic(root, at("new/deep/file.txt"), "first");
  EXPECT_EQ(t.read("game/new/deep/file.txt"), "first");
  write_file_atomic(root, at("new/deep/file.txt"), "second");
  EXPECT_EQ(t.read("game/new/deep/file.txt"), "second");
  EXPECT_FALSE(t.exists("game/new/deep/file.txt.sync.tmp"));
  // The root itself is made when missing.
  write_file_atomic(t.path("fresh"), t.path("fresh/a.txt"), "x");
  EXPECT_EQ(t.read("fresh/a.txt"), "x");
}

TEST_P(Beneath, AtomicWriteFailureLeavesTargetAndNoTemporary) {
  // A folder already has the target's name, so the finished file cannot take its place; the
  // temporary must be gone after the failure.
  t.mkdir("game/folder.txt");
  EXPECT_EQ(error_of([&] { write_file_atomic(root, at("folder.txt"), "x"); }), "Is a directory (os error 21)");
  EXPECT_FALSE(t.exists("game/folder.txt.sync.tmp"));
  {
    // Content goes to the temporary sibling until commit(). Leaving the scope without it deletes
    // that file, and the target keeps "abc".
    AtomicWriter w(root, at("scripts/player.gd"));
    w.write("half");
    EXPECT_TRUE(t.exists("game/scripts/player.gd.sync.tmp"));
  } // abandoned without commit
  EXPECT_FALSE(t.exists("game/scripts/player.gd.sync.tmp"));
  EXPECT_EQ(t.read("game/scripts/player.gd"), "abc");
  // A link planted under the temporary name is not written through.
  t.symlink(t.path("outside/secret.txt"), "game/target.txt.sync.tmp");
  // The temporary name is checked as strictly as the target, and the refusal comes before any
  // target exists.
  EXPECT_THROW(write_file_atomic(root, at("target.txt"), "x"), LinkRefused);
  EXPECT_EQ(t.read("outside/secret.txt"), "secret");
  EXPECT_FALSE(t.exists("game/target.txt"));
}

TEST_P(Beneath, RemovesFilesNotFolders) {
  EXPECT_TRUE(remove_file_beneath(root, at("scripts/player.gd")));
  EXPECT_FALSE(t.exists("game/scripts/player.gd"));
  // False means there was nothing to remove, be it the file or its parent folder; a folder in that
  // place is an error instead.
  EXPECT_FALSE(remove_file_beneath(root, at("scripts/player.gd")));
  EXPECT_FALSE(remove_file_beneath(root, at("no/such/dir.gd")));
  EXPECT_EQ(error_of([&] { remove_file_beneath(root, at("scripts")); }), "Is a directory (os error 21)");
}

TEST_P(Beneath, CreatesFolders) {
  create_dirs_beneath(root, at("x/y/z"));
  EXPECT_TRUE(fs::is_directory(t.path("game/x/y/z")));
  create_dirs_beneath(root, at("x/y/z")); // existing: no failure
  t.write("game/file", "");
  EXPECT_EQ(error_of([&] { create_dirs_beneath(root, at("file/sub")); }), "Not a directory (os error 20)");
}

INSTANTIATE_TEST_SUITE_P(BothResolvers, Beneath, ::testing::Values(Resolve::Openat2, Resolve::Walk),
                         [](const auto& info) { return info.param == Resolve::Walk ? "Walk" : "Openat2"; });

TEST(ComponentsBelow, OnlyPlainNamesUnderTheRoot) {
  EXPECT_EQ(components_below("/r", "/r/a/b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(components_below("/r/", "/r/a"), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(components_below("/r", "/r").empty());
  EXPECT_THROW(components_below("/r", "/other/a"), Error);
  // The text begins with the root, yet ".." would climb out of it, so a prefix comparison alone is
  // not enough.
  EXPECT_THROW(components_below("/r", "/r/../etc"), Error);
}

TEST(HashFile, WithoutRootKeepsTheLastLinkUnfollowed) {
  test::TempTree t;
  t.write("f.txt", "abc");
  t.symlink(t.path("f.txt"), "l.txt");
  EXPECT_EQ(hash_file(t.path("f.txt")), kAbcSha);
  // With no root given, a link as the last name fails with the system's own error and not with
  // LinkRefused.
  EXPECT_EQ(error_of([&] { hash_file(t.path("l.txt")); }), "Too many levels of symbolic links (os error 40)");
}

TEST(TempSibling, NamesFollowTheExtension) {
  struct Case {
    const char* name;
    const char* temp;
  } cases[] = {
      {"sprite.png", "sprite.png.sync.tmp"}, {"Makefile", "Makefile..sync.tmp"},
      {"a.b.c", "a.b.c.sync.tmp"},           {".gitignore", ".gitignore..sync.tmp"},
      {"notes.", "notes..sync.tmp"},         {".eslintrc.json", ".eslintrc.json.sync.tmp"},
  };
  // The name is built as stem, dot, extension and ".sync.tmp". "Makefile" has an empty extension
  // and so gets two dots, as does ".gitignore", whose leading dot starts no extension.
  for (const auto& c : cases) EXPECT_EQ(temp_sibling_name(c.name), c.temp) << c.name;
  EXPECT_EQ(temp_sibling_path("/g/a/sprite.png").string(), "/g/a/sprite.png.sync.tmp");
}

} // namespace
} // namespace korvel::mirror
