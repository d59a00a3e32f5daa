// The build's asset tool on real folders: byte-identical output for the same bundle,
// and a failed build that names a file it cannot type.
#include "main/asset_table.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Runs the asset tool as a child process on a small bundle in a temporary folder, and judges it by
// exit status, output file and error text. Both tests start from the same four files; the failing
// one adds a file without a known type. The tool is looked for beside the folder in
// KORVEL_BIN_DIR, or beside build/bin under the working directory when that is unset.
std::string tool() {
  const char* bin = std::getenv("KORVEL_BIN_DIR");
  return (std::filesystem::path(bin ? bin : "build/bin") / ".." / "tools" / "korvel-embed-assets").string();
}

// system() answers a wait status, not an exit code, so it has to be unpacked. An abnormal end
// gives -1, which can never pass for success.
int run(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_bundle(const korvel::test::TempDir& dir) {
  dir.write("dist/index.html", "<!doctype html><script>boot()</script>");
  dir.write("dist/assets/index-1a2b3c4d.js", "console.log('x')");
  dir.write("dist/locales/en/common.json", "{\"a\":\"b\"}");
  dir.write("dist/robots.txt", "User-agent: *");
}

} // namespace

TEST(EmbedTool, SameBundleGivesByteIdenticalTables) {
  korvel::test::TempDir dir;
  write_bundle(dir);
  ASSERT_EQ(run(tool() + " " + dir.str() + "/dist " + dir.str() + "/a.bin"), 0);
  ASSERT_EQ(run(tool() + " " + dir.str() + "/dist " + dir.str() + "/b.bin"), 0);
  auto a = dir.read("a.bin");
  EXPECT_EQ(a, dir.read("b.bin"));
  auto table = korvel::main::AssetTable::parse(a);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->entries().size(), 4u);
  EXPECT_NE(table->find("/locales/en/common.json"), nullptr);
  // The one hash belongs to the boot() script inside index.html.
  EXPECT_EQ(table->page_script_hashes("/index.html").size(), 1u);
}

TEST(EmbedTool, FailsOnAFileItCannotType) {
  korvel::test::TempDir dir;
  write_bundle(dir);
  dir.write("dist/LICENSE", "MIT");
  std::string out = dir.str() + "/out.bin";
  // Does not use run(), which throws stderr away; the message is needed here.
  auto status = std::system((tool() + " " + dir.str() + "/dist " + out + " 2>" + dir.str() + "/err.txt").c_str());
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(dir.read("err.txt").find("/LICENSE"), std::string::npos) << dir.read("err.txt");
  // A failed run must leave no output that a later build step could pick up.
  EXPECT_FALSE(std::filesystem::exists(out));
}
