// Building and reading the asset table, content types and inline-script extraction.
#include "main/asset_table.hpp"
#include "main/content_type.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace korvel::main;

namespace {
// Covers content typing, building and parsing of the asset table, inline-script extraction and the
// form of script hashes. The first helpers return small byte strings that begin with a real file
// signature; they pass explicit lengths because those signatures contain zero bytes. The table
// tests go round in full: files in memory become a blob, the blob is parsed, and entries are found
// by key and decompressed again. The malformed tables are derived from a good one, so the single
// change made to it must be the cause of the refusal.
std::string png() { return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, '\0'); }
// The literal is split after \x18 because a hex escape takes in every hex digit that follows, and
// the f of "ftyp" is one. The length 12 is 4 size bytes plus the 8 letters.
std::string mp4() {
  return std::string(
             "\0\0\0\x18"
             "ftypisom",
             12) +
         std::string(32, '\0');
}
// Split for the same reason as in mp4(). The brand in bytes 8 to 11 and the size byte are what set
// the two apart.
std::string avif() {
  return std::string(
             "\0\0\0\x1c"
             "ftypavif",
             12) +
         std::string(32, '\0');
}
// Without the length the string would end at its leading zero byte and be empty.
std::string wasm() { return std::string("\0asm\1\0\0\0", 8); }
} // namespace

TEST(ContentType, SignatureFirstThenExtension) {
  struct Case {
    std::string path, bytes;
    std::optional<std::string> type;
  };
  // A known type of application/octet-stream for .bin differs from no type at all, which the last
  // three cases expect. In "/dir.v2/README" the dot belongs to the folder, so it must not start an
  // extension.
  const Case cases[] = {
      {"/logos/logo.png", png(), "image/png"},
      {"/logos/logo.webp", std::string("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
      {"/logos/logo.avif", avif(), "image/avif"},
      {"/og-image.jpg", "\xFF\xD8\xFF\xE0 jfif", "image/jpeg"},
      {"/fonts/a.woff2", "wOF2rest", "font/woff2"},
      {"/fonts/a.woff", "wOFFrest", "font/woff"},
      {"/assets/codicon.ttf", std::string("\0\1\0\0\0\x10", 6), "font/ttf"},
      {"/loading/clip.mp4", mp4(), "video/mp4"},
      {"/loading/clip.mp4", "no signature", "video/mp4"},
      {"/assets/draco_decoder.wasm", wasm(), "application/wasm"},
      {"/favicon.ico", std::string("\0\0\1\0\1\0\x10\x10", 8), "image/vnd.microsoft.icon"},
      {"/logos/mark.svg", png(), "image/svg+xml"}, // svg is never sniffed
      {"/logos/MARK.SVG", "<svg/>", "image/svg+xml"},
      {"/assets/index-1.js", "export {}", "text/javascript"},
      {"/assets/worker.MJS", "export {}", "text/javascript"},
      {"/assets/index.css", "body{}", "text/css"},
      {"/locales/en/common.json", "{}", "application/json"},
      {"/site.jsonld", "{}", "application/ld+json"},
      {"/robots.txt", "User-agent: *", "text/plain"},
      {"/index.html", "<!doctype html>", "text/html"},
      {"/data.csv", "a,b", "text/csv"},
      {"/blob.bin", "\x01\x02", "application/octet-stream"},
      {"/LICENSE", "MIT", std::nullopt},
      {"/notes.xyz", "text", std::nullopt},
      {"/dir.v2/README", "x", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = known_content_type(c.path, c.bytes);
    // Both sides become optional strings, so "no type" compares as its own result and not as an
    // empty name.
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.type) << c.path;
  }
  // The same file has no known type above; this function answers text/html for it instead.
  EXPECT_EQ(content_type_for("/LICENSE", "MIT"), "text/html");
}

TEST(AssetTableBuild, SameFilesGiveIdenticalBytesWhateverTheOrderAndThreads) {
  std::vector<BundleFile> files;
  // A fixed seed gives the same bodies on each run. Their sizes go from 200 bytes to 200 + 39 * 37
  // = 1643.
  std::mt19937 rng(7);
  for (int i = 0; i < 40; ++i) {
    std::string body(size_t(200 + i * 37), 'a');
    for (auto& ch : body) ch = static_cast<char>('a' + rng() % 26);
    files.push_back({"/assets/chunk-" + std::to_string(i) + ".js", body});
  }
  files.push_back({"/index.html", "<script>x()</script>"});
  auto one = build_asset_table(files, {.text_quality = 5, .media_quality = 1, .threads = 1});
  // File order and thread count change together, so the second build must agree with the first in
  // spite of both.
  std::reverse(files.begin(), files.end());
  auto many = build_asset_table(files, {.text_quality = 5, .media_quality = 1, .threads = 8});
  EXPECT_EQ(one, many);

  auto table = AssetTable::parse(one);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->entries().size(), 41u);
  // One hash per .js file: 40 chunks. The inline script of index.html is not counted here, though
  // the page is the 41st entry.
  EXPECT_EQ(table->global_script_hashes().size(), 40u);
  for (const auto& f : files) {
    const auto* e = table->find(f.key);
    ASSERT_NE(e, nullptr) << f.key;
    EXPECT_EQ(decompress_entry(*e), f.bytes) << f.key;
  }
  EXPECT_EQ(table->find("/assets/chunk-1"), nullptr); // exact match only
  EXPECT_EQ(table->find("/INDEX.HTML"), nullptr);
}

TEST(AssetTableBuild, RefusesFilesItCannotType) {
  try {
    // Only the second file lacks a type, and the message must quote its key. FAIL() returns from
    // the test and does not throw, so the handler below cannot swallow it.
    build_asset_table({{"/index.html", "<p>"}, {"/LICENSE", "MIT"}});
    FAIL() << "expected a build error";
  } catch (const AssetBuildError& e) {
    EXPECT_NE(std::string(e.what()).find("\"/LICENSE\""), std::string::npos) << e.what();
  }
  // A repeated key is an error, not a case of the last file winning.
  EXPECT_THROW(build_asset_table({{"/a.js", "1"}, {"/a.js", "2"}}), AssetBuildError);
}

TEST(AssetTableRead, RejectsMalformedTables) {
  auto good = build_asset_table({{"/index.html", "<p>hi</p>"}, {"/a.js", "1"}});
  ASSERT_TRUE(AssetTable::parse(good));
  EXPECT_FALSE(AssetTable::parse(""));
  // Replaces the first 8 bytes and keeps the rest, so the header alone is wrong.
  EXPECT_FALSE(AssetTable::parse("KVASSET2" + good.substr(8)));
  // The cuts fall one byte past the 8-byte header, in the middle, and one byte before the end.
  for (size_t cut : {size_t(9), good.size() / 2, good.size() - 1}) {
    EXPECT_FALSE(AssetTable::parse(std::string_view(good).substr(0, cut))) << cut;
  }
  // Extra bytes are refused too: a table must fill its input exactly.
  EXPECT_FALSE(AssetTable::parse(good + "x"));
}

TEST(AssetTableRead, SizeMismatchIsCorruption) {
  auto blob = build_asset_table({{"/a.txt", "hello world"}});
  auto table = AssetTable::parse(blob);
  // Works on a copy of the entry so that its size can be falsified. The text has 11 bytes, so 5 is
  // too small and 50 too large, and both must give no result.
  AssetEntry e = *table->find("/a.txt");
  EXPECT_EQ(decompress_entry(e), "hello world");
  e.plain_size = 5;
  EXPECT_FALSE(decompress_entry(e));
  e.plain_size = 50;
  EXPECT_FALSE(decompress_entry(e));
}

TEST(InlineScripts, FindsClassicInlineScriptsOnly) {
  struct Case {
    std::string html;
    std::vector<std::string> scripts;
  };
  // A src attribute excludes a script even without a value, but data-src does not. A quoted > does
  // not end the tag, "scripts" is another tag, and a script without an end tag is dropped.
  const Case cases[] = {
      {"<script>a()</script><script src=\"/x.js\"></script><script>b()</script>", {"a()", "b()"}},
      {"<SCRIPT type=\"text/javascript\">c()</SCRIPT>", {"c()"}},
      {"<script type=\"module\" crossorigin src=\"/assets/i.js\"></script>", {}},
      {"<!-- <script>hidden()</script> --><script>shown()</script>", {"shown()"}},
      {"<script data-src=\"/x.js\" title=\"a>b\">d()</script>", {"d()"}},
      {"<scripts>no</scripts><script\n>e()</script>", {"e()"}},
      {"<script src>f()</script>", {}},
      {"<script>unterminated", {}},
  };
  for (const auto& c : cases) {
    auto found = inline_scripts(c.html);
    std::vector<std::string> got(found.begin(), found.end());
    EXPECT_EQ(got, c.scripts) << c.html;
  }
}

TEST(ScriptHash, HasThePolicyForm) {
  // SHA-256 of the empty string.
  EXPECT_EQ(script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // 53 is 8 characters for the opening quote and "sha256-", 44 for a 32-byte digest in base64, and
  // 1 for the closing quote.
  EXPECT_EQ(script_hash("alert(1)").size(), 53u);
}
