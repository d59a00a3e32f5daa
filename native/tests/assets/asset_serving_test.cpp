// Serving the app scheme from an asset table: lookup, fallbacks, content types, the
// per-page security policy with hashes and nonces, and the failure answers. Tables are
// built in memory with the same builder the build uses.
#include "main/asset_server.hpp"
#include "main/asset_table.hpp"

#include "support/recording_events.hpp"

#include <gtest/gtest.h>

#include <regex>

using namespace korvel::main;

namespace {

// The newlines at both ends belong to the script: the hash covers the exact text between the tags,
// so trimming them would give a different value.
const std::string kScriptA = "\n(function () { window.a = 1; })();\n";
const std::string kScriptB = "window.b = 2;";
const std::string kBridgeScript = "(function () { window.bridge = true; })();";

// Built from the script constants, which must stay defined above it: objects in one source file
// are initialised in order of definition. Of its three scripts only the two inline ones add page
// hashes; the one with `src` is covered by the table's global hashes.
const std::string kIndex = "<!doctype html><html><head><script>" + kScriptA +
                           "</script><style nonce=\"__KORVEL_STYLE_NONCE__\">#root{}</style>"
                           "<script type=\"module\" crossorigin src=\"/assets/index-abc.js\"></script>"
                           "</head><body><div id=\"root\"></div><script>" +
                           kScriptB + "</script></body></html>";
const std::string kBridge = "<!doctype html><html><head><script>" + kBridgeScript + "</script></head></html>";
const std::string kPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline' korvel-app:; style-src 'self' 'unsafe-inline'; "
    "worker-src 'self' blob:";

// Several entries exist for one lookup rule each: a space and non-ASCII bytes for
// percent-decoding, "/docs.html" and "/guide/index.html" for the fallbacks, and a name holding
// U+FFFD for undecodable bytes. The font header is given its length of 8 because a plain literal
// would end at the first zero byte. Adding a .js file changes the count of global hashes checked
// below.
std::vector<BundleFile> fixture_files() {
  return {
      {"/index.html", kIndex},
      {"/auth-bridge.html", kBridge},
      {"/assets/index-abc.js", "console.log('main');"},
      {"/assets/a b.js", "export const ab = 1;"},
      {"/locales/en/common.json", R"({"hello":"Hello"})"},
      {"/logos/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
      {"/fonts/inter-400-latin.woff2", std::string("wOF2\0\1\0\0", 8) + std::string(64, 'x')},
      {"/docs.html", "<p>docs</p>"},
      {"/guide/index.html", "<p>guide</p>"},
      {"/\xE4\xB8\xAD.txt", "zhong"},
      {"/\xEF\xBF\xBD.txt", "replacement"},
      {"/robots.txt", "User-agent: *"},
  };
}

// Built on the first call and then shared by the tests, which only read it; a test that needs a
// damaged or smaller table builds its own.
const AssetTable& fixture_table() {
  static const AssetTable table = *AssetTable::parse_owned(build_asset_table(fixture_files()));
  return table;
}

// Gives "n1", "n2" and so on, so a test can tell which nonce was drawn first. The counter sits
// behind a shared pointer, so copies of the source continue one count, while each new call of this
// function starts again at "n1".
NonceSource counting_nonces() {
  auto n = std::make_shared<int>(0);
  return [n] { return "n" + std::to_string(++*n); };
}

} // namespace

struct ServeCase {
  std::string request;
  std::string key;
  std::string content_type;
};

class ServeTable : public testing::TestWithParam<ServeCase> {};

TEST_P(ServeTable, AnswersTheExpectedEntry) {
  const auto& c = GetParam();
  auto r = serve_asset(fixture_table(), kPolicy, c.request, counting_nonces());
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.key, c.key);
  EXPECT_EQ(r.content_type, c.content_type);
  // Both sides are booleans: an HTML answer must carry a policy and any other type must have none.
  EXPECT_EQ(r.csp.empty(), c.content_type != "text/html") << r.csp;
}

// Unknown paths answer the entry page with status 200, even a missing .js file, so client-side
// routes load. "/docs" finds "/docs.html" and "/guide/" finds "/guide/index.html" before that last
// resort. "%FF" is no valid UTF-8 and becomes U+FFFD, which matches the entry of that name, while
// "%zz" is no escape and falls through to the entry page.
INSTANTIATE_TEST_SUITE_P(
    Requests, ServeTable,
    testing::Values(
        ServeCase{"/studio/123?tab=files", "/index.html", "text/html"}, ServeCase{"/", "/index.html", "text/html"},
        ServeCase{"", "/index.html", "text/html"}, ServeCase{"/index.html", "/index.html", "text/html"},
        ServeCase{"/settings/", "/index.html", "text/html"}, ServeCase{"/ru/play", "/index.html", "text/html"},
        ServeCase{"/locales/en/common.json?v=abc", "/locales/en/common.json", "application/json"},
        ServeCase{"/assets/a%20b.js", "/assets/a b.js", "text/javascript"},
        ServeCase{"/assets/index-abc.js#x", "/assets/index-abc.js", "text/javascript"},
        ServeCase{"/assets/does-not-exist.js", "/index.html", "text/html"},
        ServeCase{"/auth-bridge.html", "/auth-bridge.html", "text/html"},
        ServeCase{"/fonts/inter-400-latin.woff2", "/fonts/inter-400-latin.woff2", "font/woff2"},
        ServeCase{"/logos/logo.svg", "/logos/logo.svg", "image/svg+xml"}, ServeCase{"/docs", "/docs.html", "text/html"},
        ServeCase{"/guide/", "/guide/index.html", "text/html"},
        ServeCase{"/%E4%B8%AD.txt", "/\xE4\xB8\xAD.txt", "text/plain"},
        ServeCase{"/%FF.txt", "/\xEF\xBF\xBD.txt", "text/plain"}, ServeCase{"/%zz", "/index.html", "text/html"},
        ServeCase{"korvel-app://korvel.internal/robots.txt?x=1", "/robots.txt", "text/plain"},
        ServeCase{"korvel-app://korvel.internal", "/index.html", "text/html"}));

TEST(AssetKey, NormalisesTheRequestPath) {
  // One trailing slash goes, but the double slash of "//x" stays. An incomplete escape such as "%"
  // at the end is kept as written. In "%C3%28" the first byte announces a two-byte character that
  // the second does not continue, so it becomes U+FFFD and the "(" survives.
  const std::pair<std::string, std::string> cases[] = {
      {"/", "/index.html"}, {"", "/index.html"},          {"/settings/", "/settings"},
      {"/a%2Fb", "/a/b"},   {"/a%20b.js?q#f", "/a b.js"}, {"//x", "//x"},
      {"/bad%", "/bad%"},   {"/%41%42", "/AB"},           {"/%C3%28", "/\xEF\xBF\xBD("},
  };
  for (const auto& [request, key] : cases) EXPECT_EQ(asset_key_for(request), key) << request;
}

TEST(AssetServing, EntryPagePolicyListsGlobalThenPageHashesThenNonces) {
  auto r = serve_asset(fixture_table(), kPolicy, "/studio/123?tab=files", counting_nonces());
  // n1 fills the style placeholder, n2 is the backend's script nonce.
  std::string global;
  for (auto h : fixture_table().global_script_hashes()) global += " " + std::string(h);
  // Order matters in this exact comparison: after the sources already in script-src come the
  // global hashes, then the page's two in document order, then the nonce. The directives without
  // additions must come out unchanged.
  EXPECT_EQ(r.csp, "default-src 'self'; script-src 'self' 'unsafe-inline' korvel-app:" + global + " " +
                       script_hash(kScriptA) + " " + script_hash(kScriptB) +
                       " 'nonce-n2'; style-src 'self' 'unsafe-inline' 'nonce-n1'; worker-src 'self' blob:");
  EXPECT_EQ(r.script_nonce, "n2");
  // The nonce in the body must equal the one in style-src, or the browser would not accept the
  // style element by its nonce.
  EXPECT_NE(r.body.find("<style nonce=\"n1\">"), std::string::npos);
  EXPECT_EQ(r.body.find("__KORVEL_STYLE_NONCE__"), std::string::npos);
  EXPECT_EQ(fixture_table().global_script_hashes().size(), 2u); // the two .js files
}

TEST(AssetServing, AuthBridgeCarriesOnlyItsOwnInlineHash) {
  auto r = serve_asset(fixture_table(), kPolicy, "/auth-bridge.html", counting_nonces());
  EXPECT_NE(r.csp.find(script_hash(kBridgeScript)), std::string::npos);
  EXPECT_EQ(r.csp.find(script_hash(kScriptA)), std::string::npos);
  EXPECT_EQ(r.csp.find(script_hash(kScriptB)), std::string::npos);
}

TEST(AssetServing, EachHtmlResponseGetsFreshNonces) {
  auto a = serve_asset(fixture_table(), kPolicy, "/index.html");
  auto b = serve_asset(fixture_table(), kPolicy, "/index.html");
  // A nonce is 32 lowercase hex digits, or 128 bits. Requiring "; worker-src" right after it
  // selects the style nonce, as the script nonce is followed by style-src.
  std::regex style_nonce("'nonce-([0-9a-f]{32})'; worker-src");
  // The matches point into `a.csp` and `b.csp`, so both responses must outlive them unchanged.
  std::smatch ma, mb;
  ASSERT_TRUE(std::regex_search(a.csp, ma, style_nonce)) << a.csp;
  ASSERT_TRUE(std::regex_search(b.csp, mb, style_nonce)) << b.csp;
  EXPECT_NE(ma[1].str(), mb[1].str());
  EXPECT_NE(a.script_nonce, b.script_nonce);
  EXPECT_NE(a.body.find("nonce=\"" + ma[1].str() + "\""), std::string::npos);
  EXPECT_NE(b.body.find("nonce=\"" + mb[1].str() + "\""), std::string::npos);
}

TEST(AssetServing, CorruptEntryAnswers500AndLogsAnError) {
  auto blob = build_asset_table(fixture_files());
  auto view = AssetTable::parse(blob);
  ASSERT_TRUE(view);
  const auto* entry = view->find("/locales/en/common.json");
  // Works because the parsed view refers to the bytes of `blob` itself; the same offset then holds
  // in `damaged`, a copy with the same layout.
  size_t at = size_t(entry->data.data() - blob.data());
  std::string damaged = blob;
  // Inverts every bit of this one entry's data and leaves the rest of the table alone, so parsing
  // still succeeds and the damage shows only when the entry is served.
  for (size_t i = 0; i < entry->data.size(); ++i) damaged[at + i] = static_cast<char>(~damaged[at + i]);
  auto table = AssetTable::parse_owned(damaged);
  ASSERT_TRUE(table);

  auto& log = korvel::testing::LogCapture::install({"korvel::main"});
  // Drops lines captured earlier, so the last line read below comes from this request.
  log.clear();
  auto r = serve_asset(*table, kPolicy, "/locales/en/common.json");

  EXPECT_EQ(r.status, 500);
  auto lines = log.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("error [assets] corrupt embedded asset /locales/en/common.json"))
      << lines.back();
  // The other entries still serve.
  EXPECT_EQ(serve_asset(*table, kPolicy, "/robots.txt").status, 200);
}

// Without "/index.html" the fallback has nothing left to answer with, and the failure carries no
// policy.
TEST(AssetServing, NoEntryPageAnswers500) {
  auto table = AssetTable::parse_owned(build_asset_table({{"/robots.txt", "x"}}));
  auto r = serve_asset(*table, kPolicy, "/studio/1");
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(r.csp.empty());
}

// The third argument feeds style-src and the fourth script-src. Hashes are passed with their
// quotes, nonces bare, to be wrapped as 'nonce-…'.
TEST(PagePolicy, LeavesOtherDirectivesAlone) {
  EXPECT_EQ(page_policy("default-src 'self'; script-src 'self'; style-src 'self'", {"'sha256-x'"}, {"s"}, {"t"}),
            "default-src 'self'; script-src 'self' 'sha256-x' 'nonce-t'; style-src 'self' 'nonce-s'");
  // A hash whose directive is absent is dropped; no script-src is created for it.
  EXPECT_EQ(page_policy("img-src data:", {"'sha256-x'"}, {}, {}), "img-src data:");
}
