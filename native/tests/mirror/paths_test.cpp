/*
 * Pins down how wire paths and local paths turn into each other. On the way in, safe_join splits a
 * wire path, refuses bad components and appends the rest to a root; component_error and
 * check_component judge a single name, with a flag that adds the Windows naming rules. On the way
 * out, relpath_posix resolves links on both sides and gives the slash-separated path below the
 * root, or nothing. Tests that need real directories and links build them in a TempTree of their
 * own.
 */
#include "mirror/paths.hpp"

#include "core/error.hpp"
#include "support/temp_tree.hpp"

#include <gtest/gtest.h>

namespace korvel::mirror {
namespace {

// An accepted path gives an empty string, which equals none of the expected messages, so a wrongly
// accepted path fails the comparison. An exception of another type is not caught here and fails
// the test by itself.
std::string join_error(std::string_view rel) {
  try {
    safe_join("/root", rel);
    return "";
  } catch (const Error& e) { return e.what(); }
}

// Empty and single-dot components vanish, while three dots are an ordinary name. A colon in second
// place counts as a drive only after a letter: 1:b passes here and a:b is refused below. The
// component con passes too, since safe_join does not apply the Windows naming rules.
TEST(SafeJoin, JoinsCheckedComponents) {
  struct Case {
    std::string rel;
    std::string joined;
  } cases[] = {
      {"a//b/./c", "/root/a/b/c"},
      {"...", "/root/..."},
      {"1:b", "/root/1:b"},
      {"a\\b", "/root/a\\b"},
      {"a/b/", "/root/a/b"},
      {"./x", "/root/x"},
      {std::string(255, 'n'), "/root/" + std::string(255, 'n')},
      {"caf\xc3\xa9/con", "/root/caf\xc3\xa9/con"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_join("/root", c.rel).string(), c.joined) << c.rel;
}

// The length limit counts bytes per component, not for the whole path: 255 pass above, 256 fail
// here even in the middle of a longer path. A path that reduces to no component is an error, so
// ./. cannot stand for the root itself. Two dots are refused even where a/../b would stay inside.
TEST(SafeJoin, RefusesPathsThatCouldLeaveTheRoot) {
  struct Case {
    std::string rel;
    std::string error;
  } cases[] = {
      {"", "empty path"},
      {"./.", "empty path"},
      {"/", "absolute path rejected"},
      {"/etc/passwd", "absolute path rejected"},
      {"\\server\\share", "absolute path rejected"},
      {"C:/x", "absolute path rejected"},
      {"c:x", "absolute path rejected"},
      {"a:b", "absolute path rejected"},
      {"a/../b", "traversal rejected"},
      {"..", "traversal rejected"},
      {"a/..", "traversal rejected"},
      {std::string(256, 'n'), "unsupported_name: name longer than 255 bytes"},
      {"ok/" + std::string(256, 'n') + "/x", "unsupported_name: name longer than 255 bytes"},
      {std::string("a\0b", 3), "NUL in path"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_error(c.rel), c.error) << c.rel;
}

// A name that breaks several rules gets one message, in a fixed order: forbidden character, then
// trailing dot or space, then device name. So a<b. is reported for its character and con. for its
// dot. Device names match in either case on the part before the first dot, after blanks at its end
// are cut, the ideographic space U+3000 included.
TEST(CheckComponent, StrictPortabilityTable) {
  struct Case {
    std::string name;
    std::optional<std::string> error; // none: passes
  } cases[] = {
      {"con", "unsupported_name: 'con' is a reserved device name on Windows"},
      {"Con.txt", "unsupported_name: 'Con.txt' is a reserved device name on Windows"},
      {"nul.tar.gz", "unsupported_name: 'nul.tar.gz' is a reserved device name on Windows"},
      {"COM1.log", "unsupported_name: 'COM1.log' is a reserved device name on Windows"},
      {"com\u00B9", "unsupported_name: 'com\u00B9' is a reserved device name on Windows"},
      {"CONIN$", "unsupported_name: 'CONIN$' is a reserved device name on Windows"},
      {"CON .txt", "unsupported_name: 'CON .txt' is a reserved device name on Windows"},
      {"lpt3\u3000.x", "unsupported_name: 'lpt3\u3000.x' is a reserved device name on Windows"},
      {"con.", "unsupported_name: 'con.' ends with a dot or a space, which Windows strips"},
      {"name ", "unsupported_name: 'name ' ends with a dot or a space, which Windows strips"},
      {"a<b.", "unsupported_name: 'a<b.' has a character Windows does not allow in file names"},
      {"a:b", "unsupported_name: 'a:b' has a character Windows does not allow in file names"},
      {"tab\there", "unsupported_name: 'tab\there' has a character Windows does not allow in file names"},
      {"q?", "unsupported_name: 'q?' has a character Windows does not allow in file names"},
      {"back\\slash", "unsupported_name: 'back\\slash' has a character Windows does not allow in file names"},
      {"", "empty path segment"},
      {".", "empty path segment"},
      {"..", "traversal rejected"},
      {std::string(256, 'x'), "unsupported_name: name longer than 255 bytes"},
      {std::string("a\0", 2), "NUL in path"},
      {"console", std::nullopt},
      {"COM0", std::nullopt},
      {"LPT10", std::nullopt},
      {"caf\xc3\xa9", std::nullopt},
      {"\xF0\x9F\x8E\xAE game", std::nullopt},
      {"del\x7f", std::nullopt},
      {"My Game", std::nullopt},
      {std::string(255, 'x'), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(component_error(c.name, true), c.error) << c.name;
}

// With the flag off, names that only Windows refuses pass. component_error hands its message back
// as a value, while check_component throws it.
TEST(CheckComponent, PlainModeOnlyGuardsTraversalLengthAndNul) {
  for (std::string name : {"con", "a<b.", "name ", "q?"}) EXPECT_EQ(component_error(name, false), std::nullopt) << name;
  EXPECT_THROW(check_component("..", false), Error);
  EXPECT_NO_THROW(check_component("con", false));
}

TEST(RelpathPosix, WirePathsUnderTheRoot) {
  test::TempTree t;
  const auto root = t.mkdir("game");
  t.write("game/a/b.gd", "x");
  t.symlink(root, "alias");

  EXPECT_EQ(relpath_posix(root, root / "a" / "b.gd"), "a/b.gd");
  EXPECT_EQ(relpath_posix(root, root / "." / "a//b.gd"), "a/b.gd");
  // The root itself has no wire path; callers get nothing rather than an empty string.
  EXPECT_EQ(relpath_posix(root, root), std::nullopt);
  EXPECT_EQ(relpath_posix(root, t.path("elsewhere/x.gd")), std::nullopt);
  EXPECT_EQ(relpath_posix(root, root / "bad\xff.gd"), std::nullopt);
  // A deleted file still has a wire path; so does one reached through a link to the root.
  EXPECT_EQ(relpath_posix(root, root / "gone" / "x.gd"), "gone/x.gd");
  // Root and file are spelled differently here, so comparing the text would find no common prefix;
  // links have to be resolved first. For alias/new/file.txt below, only the existing part can be
  // resolved and the missing tail is kept.
  EXPECT_EQ(relpath_posix(t.path("alias"), root / "a" / "b.gd"), "a/b.gd");
  EXPECT_EQ(relpath_posix(root, t.path("alias/a/b.gd")), "a/b.gd");
  EXPECT_EQ(relpath_posix(root, t.path("alias/new/file.txt")), "new/file.txt");
  EXPECT_EQ(relpath_posix(root, root / ".." / "game" / "a" / "b.gd"), "a/b.gd");
}

TEST(RelpathPosix, Helpers) {
  EXPECT_EQ(components_to_wire("a/./b"), "a/b");
  EXPECT_EQ(components_to_wire("./a"), "a");
  // A path with no real component gives nothing, and two dots are refused rather than folded away.
  EXPECT_EQ(components_to_wire(""), std::nullopt);
  EXPECT_EQ(components_to_wire("."), std::nullopt);
  EXPECT_EQ(components_to_wire("a/../b"), std::nullopt);
  EXPECT_EQ(components_to_wire("/a"), std::nullopt);
  EXPECT_EQ(strip_verbatim("\\\\?\\C:\\x").string(), "C:\\x");
  EXPECT_EQ(strip_verbatim("\\\\?\\UNC\\srv\\share").string(), "\\\\srv\\share");
  // A digit is not a drive letter, so the prefix stays.
  EXPECT_EQ(strip_verbatim("\\\\?\\1:").string(), "\\\\?\\1:");
  EXPECT_EQ(strip_verbatim("/home/x").string(), "/home/x");
  EXPECT_EQ(canonicalize_lenient("/definitely/not/here").string(), "/definitely/not/here");
  test::TempTree t;
  t.mkdir("real");
  t.symlink(t.path("real"), "link");
  // The temporary directory may itself lie behind a link, so the expected path starts from its
  // canonical form.
  const auto canon_root = fs::canonical(t.root());
  EXPECT_EQ(canonicalize_lenient(t.path("link/missing/deeper")), canon_root / "real" / "missing" / "deeper");
}

} // namespace
} // namespace korvel::mirror
