// The application context the build generates from native/config and embeds.
#include "main/app_context.hpp"
#include "main/asset_server.hpp"

#include "core/base64.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace korvel::main;

namespace {
const AppContext& ctx() { return app_context(); }

// Cuts `s` at each `sep` and keeps empty pieces: "a; b" at "; " gives "a" and "b", and a trailing
// separator leaves an empty last piece. Even an empty string gives one element, so callers may
// read element 0. `sep` must not be empty: find would then match at `start` again and again and
// the loop would not end.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + sep.size())
    out.push_back(s.substr(start, at - start));
  out.push_back(s.substr(start));
  return out;
}
} // namespace

// The literals must move together with the embedded configuration. The version is held twice, as a
// plain string in `config` and parsed in `package`, and both are compared.
TEST(AppContext, IdentityAndVersions) {
  EXPECT_EQ(ctx().config.product_name, "Korvel");
  EXPECT_EQ(ctx().config.version, "1.1.338");
  EXPECT_EQ(ctx().config.native_version, "1.0.2");
  EXPECT_EQ(ctx().config.identifier, "ai.korvel.studio");
  EXPECT_EQ(ctx().package.name, "Korvel");
  EXPECT_EQ(ctx().package.version.text(), "1.1.338");
  EXPECT_EQ(ctx().package.version.minor, 1u);
  EXPECT_EQ(ctx().package.version.patch, 338u);
  EXPECT_EQ(ctx().package.authors, "Quillmarsh Inc.");
  EXPECT_EQ(ctx().package.description, "Korvel \xE2\x80\x94 AI game creation studio");
  // Counted in bytes, not characters: 7 before the dash, 3 for the dash in UTF-8 and 24 after it
  // make 34.
  EXPECT_EQ(ctx().package.description.size(), 34u);
  EXPECT_EQ(ctx().package.native_name, "korvel");
  EXPECT_EQ(ctx().config.dev_url, "http://localhost:3000/");
  EXPECT_EQ(ctx().config.frontend_dist, "../dist");
  EXPECT_EQ(ctx().config.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));
  EXPECT_EQ(ctx().default_window_icon.size(), 4096u);
}

TEST(AppContext, MainWindowEntry) {
  ASSERT_EQ(ctx().config.windows.size(), 1u);
  const auto& w = ctx().main_window();
  EXPECT_EQ(w.label, "main");
  EXPECT_FALSE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Korvel");
  EXPECT_EQ(w.width, 1400);
  EXPECT_EQ(w.height, 900);
  EXPECT_EQ(w.min_width, 1024);
  EXPECT_EQ(w.min_height, 700);
  EXPECT_FALSE(w.drag_drop_enabled);
  EXPECT_TRUE(w.hidden_title);
  EXPECT_TRUE(w.use_https_scheme);
  EXPECT_EQ(w.background_color, (std::array<uint8_t, 4>{0x16, 0x16, 0x16, 0xFF}));
}

TEST(AppContext, SecurityPolicyHasNineDirectivesWithTheAppSchemePlaced) {
  auto directives = split(ctx().config.csp, "; ");
  const std::vector<std::string> names = {"default-src", "script-src", "style-src", "img-src",   "connect-src",
                                          "font-src",    "media-src",  "frame-src", "worker-src"};
  // Stops the test on a mismatch, because the loop reads `directives` by the positions of `names`
  // and the checks after it read elements 1 and 8.
  ASSERT_EQ(directives.size(), names.size()) << ctx().config.csp;
  const std::string app = ctx().config.app_scheme + ":";
  for (size_t i = 0; i < names.size(); ++i) {
    auto parts = split(directives[i], " ");
    EXPECT_EQ(parts[0], names[i]);
    // Compares whole tokens, so a source that merely contains the scheme's text does not count.
    bool carries = std::find(parts.begin(), parts.end(), app) != parts.end();
    if (names[i] == "connect-src") {
      // In connect-src four more sources follow the app scheme, which puts it fifth from the end;
      // in any other directive that carries it, it comes last.
      EXPECT_EQ(parts[parts.size() - 5], app);
    } else if (carries) {
      EXPECT_EQ(parts.back(), app) << directives[i];
    } else {
      // Reached only by a directive without the app scheme, so forgetting it anywhere but in these
      // two fails here.
      EXPECT_TRUE(names[i] == "frame-src" || names[i] == "worker-src") << directives[i];
    }
  }
  EXPECT_EQ(directives[1], "script-src 'self' 'unsafe-inline' 'unsafe-eval' https: " + app);
  EXPECT_EQ(directives[8], "worker-src 'self' blob:");
  EXPECT_EQ(ctx().config.csp.find("; ;"), std::string::npos);
  // A bare ";" at the end would not add a piece to the split, as that cuts at "; " only; it would
  // stay attached to the last directive.
  EXPECT_NE(ctx().config.csp.back(), ';');
}

TEST(AppContext, AddOnSettings) {
  EXPECT_EQ(ctx().config.plugins.size(), 2u);
  EXPECT_EQ(ctx().deep_link_schemes(), std::vector<std::string>{"korvel"});
  auto urls = ctx().update_urls();
  ASSERT_EQ(urls.size(), 2u);
  for (const auto& url : urls) {
    EXPECT_TRUE(url.starts_with("https://")) << url;
    // The path ends with the running version, so a version bump changes this literal as well as
    // those in IdentityAndVersions.
    EXPECT_TRUE(url.ends_with("/api/desktop/updates/linux/x86_64/1.1.338")) << url;
  }
  EXPECT_NE(urls[0], urls[1]);
  auto key = ctx().updater_pubkey();
  EXPECT_EQ(key.size(), 152u);
  auto text = korvel::base64::decode(key);
  ASSERT_TRUE(text);
  // Two newlines, the second of them the last byte, mean exactly two complete lines of text.
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 2);
  EXPECT_EQ(text->back(), '\n');
}

TEST(AppContext, CapabilityGrants) {
  const auto& grants = ctx().grants;
  EXPECT_EQ(grants.size(), 101u);
  std::set<std::string> doubled;
  std::map<std::string, int> per_group;
  for (const auto& [key, list] : grants) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    // "plugin:" is 7 characters, which the assertion above guarantees. For "plugin:window|close"
    // the bar is at 13, so 6 characters from position 7 give "window". Each key counts once,
    // however many grants it holds.
    per_group[key.substr(7, key.find('|') - 7)]++;
    // Keys granted twice are gathered and compared as a set below, so a second grant that appears
    // or disappears on any key shows up by name.
    if (list.size() == 2) doubled.insert(key);
    EXPECT_LE(list.size(), 2u) << key;
    for (const auto& g : list) {
      EXPECT_TRUE(g.local);
      EXPECT_EQ(g.windows, std::vector<std::string>{"main"});
      EXPECT_TRUE(g.webviews.empty());
    }
  }
  EXPECT_EQ(doubled, (std::set<std::string>{"plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen",
                                            "plugin:event|unlisten", "plugin:updater|check",
                                            "plugin:updater|download_and_install", "plugin:window|is_fullscreen"}));
  // The counts add up to the 101 keys expected above; adding or removing a granted command changes
  // both its group's number and that total.
  EXPECT_EQ(per_group, (std::map<std::string, int>{{"app", 8},
                                                   {"deep-link", 1},
                                                   {"event", 4},
                                                   {"image", 5},
                                                   {"menu", 22},
                                                   {"path", 8},
                                                   {"process", 2},
                                                   {"resources", 1},
                                                   {"shell", 1},
                                                   {"tray", 12},
                                                   {"updater", 4},
                                                   {"webview", 4},
                                                   {"window", 29}}));
  EXPECT_EQ(ctx().permission_manifests.size(), 19u);
}

TEST(AppContext, GrantChecks) {
  struct Case {
    std::string key, window;
    bool local, allowed;
  };
  // A grant must match on command, window and origin at once: "plugin:updater|check" passes for
  // the local "main" window but fails for a remote page or another window. The last row shows that
  // grants go by command, not by group: "window" has many, yet "close" is refused.
  const Case cases[] = {
      {"plugin:updater|check", "main", true, true},
      {"plugin:process|restart", "main", true, true},
      {"plugin:window|set_fullscreen", "main", true, true},
      {"plugin:updater|check", "main", false, false}, // remote page
      {"plugin:updater|check", "other", true, false},
      {"plugin:dialog|open", "main", true, false},
      {"plugin:fs|read_file", "main", true, false},
      {"plugin:notification|notify", "main", true, false},
      {"plugin:opener|open_url", "main", true, false},
      {"plugin:window|close", "main", true, false},
  };
  // The message prints the key alone, and three rows share "plugin:updater|check", so tell those
  // apart by the expected value and the row order.
  for (const auto& c : cases) EXPECT_EQ(ctx().allows(c.key, c.window, c.local), c.allowed) << c.key;
}

TEST(SemVer, ParsesAndRefuses) {
  EXPECT_EQ(SemVer::parse("1.1.338").text(), "1.1.338");
  // The pre-release part runs from the "-" up to the "+", and the build part is what follows the
  // "+"; neither keeps its marker.
  EXPECT_EQ(SemVer::parse("2.0.0-rc.1+b5").pre, "rc.1");
  EXPECT_EQ(SemVer::parse("2.0.0-rc.1+b5").build, "b5");
  // Exactly three numeric parts are required: too few, too many, a leading zero, a letter, a sign
  // or a "v" prefix throws instead of being repaired.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.x.3", "1.2.-3", "v1.2.3"}) {
    EXPECT_THROW(SemVer::parse(bad), std::invalid_argument) << bad;
  }
}

// The table the build embedded: whatever bundle it came from, every entry decodes,
// the entry page exists, and the recorded hashes match the scripts actually embedded.
TEST(EmbeddedAssets, TableIsConsistentWithItsScripts) {
  const auto& table = embedded_assets();
  ASSERT_NE(table.find("/index.html"), nullptr);
  size_t scripts = 0;
  // The set holds views, not copies, of the hashes in `table`.
  std::set<std::string_view> global(table.global_script_hashes().begin(), table.global_script_hashes().end());
  for (const auto& e : table.entries()) {
    auto plain = decompress_entry(e);
    ASSERT_TRUE(plain) << e.key;
    EXPECT_FALSE(e.content_type.empty()) << e.key;
    if (e.content_type == "text/javascript") {
      ++scripts;
      EXPECT_TRUE(global.count(script_hash(*plain))) << e.key;
    }
    if (e.content_type == "text/html") {
      std::vector<std::string> expected;
      // Hashes are collected in the order the scripts are returned, and the vectors below are
      // compared element by element, so a reordered list fails as well as a missing hash.
      for (auto s : inline_scripts(*plain)) expected.push_back(script_hash(s));
      const auto& recorded = table.page_script_hashes(e.key);
      EXPECT_EQ(std::vector<std::string>(recorded.begin(), recorded.end()), expected) << e.key;
    }
  }
  // Together with the lookup above this rules out leftover hashes that belong to no script. It
  // also needs script contents to be distinct: two identical files would share one hash in the set
  // but count twice in `scripts`.
  EXPECT_EQ(global.size(), scripts);
  auto r = serve_app_request("/studio/123?tab=files");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "text/html");
  // Only the start is compared, since the hashes and nonces added to later directives vary with
  // the bundle and the response.
  EXPECT_TRUE(
      r.csp.starts_with("default-src 'self' https: wss: data: blob: ipc: " + app_context().config.app_scheme + ":"));
}
