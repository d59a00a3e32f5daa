/*
 * Tables of URLs, media requests and file names pin down what the desktop shell lets a page do.
 * The checks need no window or fixture: each policy takes its input as arguments and returns a
 * decision. Several of them depend on telling the app's own address from others, so the address
 * tests here also describe the ground that the new-window and microphone rules stand on.
 */
#include "desktop/policies.hpp"
#include "desktop/app_url.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace korvel::desktop;

TEST(NavigationPolicy, DecidesByScheme) {
  struct Case {
    const char* url;
    NavigationDecision want;
  };
  // Only the scheme decides, in any letter case. Web, blob, data and about addresses load in the
  // view, mail and phone links leave it, and whatever else is given, including text with no scheme
  // and the empty string, is blocked.
  const Case cases[] = {
      {"https://example.com/page", NavigationDecision::Allow},
      {"http://127.0.0.1:8080/", NavigationDecision::Allow},
      {"about:blank", NavigationDecision::Allow},
      {"blob:korvel-app://korvel.internal/1234", NavigationDecision::Allow},
      {"data:text/html,hi", NavigationDecision::Allow},
      {"korvel-app://korvel.internal/studio/1", NavigationDecision::Allow},
      {"KORVEL-APP://korvel.internal/", NavigationDecision::Allow},
      {"mailto:someone@example.com", NavigationDecision::OpenExternally},
      {"tel:+123456", NavigationDecision::OpenExternally},
      {"file:///etc/passwd", NavigationDecision::Block},
      {"javascript:alert(1)", NavigationDecision::Block},
      {"steam://run/1", NavigationDecision::Block},
      {"korvel://open/1", NavigationDecision::Block},
      {"no-scheme-here", NavigationDecision::Block},
      {"", NavigationDecision::Block},
  };
  for (const auto& c : cases) EXPECT_EQ(navigation_policy(c.url), c.want) << c.url;
}

// Stricter than navigation: a mailto link that navigation would open externally is dropped here,
// and so are blob, data and about addresses.
TEST(NewWindowPolicy, RoutesOnlyGamePagesOfTheApp) {
  struct Case {
    const char* url;
    NewWindowDecision want;
  };
  // An app address is routed when an optional language prefix is followed by a game page with a
  // non-empty id. The prefix is case-sensitive and limited to known languages: "ru" and "pt-BR"
  // pass, "RU" and "de" do not. For other hosts, http and https go to the browser whatever the
  // path.
  const Case cases[] = {
      {"korvel-app://korvel.internal/ru/studio/42?tab=code#files", NewWindowDecision::RouteInApp},
      {"korvel-app://korvel.internal/pt-BR/play/7", NewWindowDecision::RouteInApp},
      {"korvel-app://korvel.internal/g/abc", NewWindowDecision::RouteInApp},
      {"https://korvel.internal/game/9", NewWindowDecision::RouteInApp},
      {"korvel-app://korvel.internal/studio/", NewWindowDecision::Drop},
      {"korvel-app://korvel.internal/g/", NewWindowDecision::Drop},
      {"korvel-app://korvel.internal/studio/a..b", NewWindowDecision::Drop},
      {"korvel-app://korvel.internal/de/play/7", NewWindowDecision::Drop},
      {"korvel-app://korvel.internal/settings", NewWindowDecision::Drop},
      {"korvel-app://korvel.internal/RU/studio/4", NewWindowDecision::Drop},
      {"https://example.com/studio/42", NewWindowDecision::OpenExternally},
      {"http://example.com/", NewWindowDecision::OpenExternally},
      {"mailto:a@b.c", NewWindowDecision::Drop},
      {"tel:+100", NewWindowDecision::Drop},
      {"data:text/html,<script>1</script>", NewWindowDecision::Drop},
      {"blob:https://example.com/1", NewWindowDecision::Drop},
      {"about:blank", NewWindowDecision::Drop},
      {"ftp://example.com/studio/1", NewWindowDecision::Drop},
      {"javascript:void(0)", NewWindowDecision::Drop},
  };
  for (const auto& c : cases) EXPECT_EQ(new_window_policy(c.url), c.want) << c.url;
}

TEST(AppUrls, RecogniseTheAppSchemeAndHost) {
  EXPECT_TRUE(is_app_url(kAppEntryUrl));
  EXPECT_TRUE(is_app_url("http://KORVEL.internal/x"));
  EXPECT_FALSE(is_app_url("http://127.0.0.1:5000/index.html"));
  // The host has to match as a whole; starting with the app's host is not enough.
  EXPECT_FALSE(is_app_url("https://korvel.internal.evil.com/"));
  EXPECT_FALSE(is_app_url("korvel://studio/1"));
  EXPECT_FALSE(is_app_url("about:blank"));
  EXPECT_FALSE(is_app_url(""));
}

// Only the app's own host is the app, over any of its schemes; text that a parser
// could read another host out of (control characters, encoded or doubled slashes,
// credentials) is not an app address.
TEST(AppUrls, RefuseOtherHostsAndHostileText) {
  // The groups cover another host, an empty or absent host, credentials before the host, a port,
  // an encoded host, raw control characters anywhere in the text, and foreign schemes. A raw tab
  // or newline is refused even in the path, because URL parsers may strip it and then see a
  // different address.
  const char* refused[] = {
      "korvel-app://other/index.html",
      "korvel-app://evil.example/",
      "korvel-app://korvel.internal.evil.example/",
      "korvel-app://evil.example/korvel.internal/",
      "korvel-app:///index.html",
      "korvel-app:index.html",
      "korvel-app://user@korvel.internal/",
      "korvel-app://korvel.internal@evil.example/",
      "korvel-app://korvel.internal:8080/",
      "korvel-app://korvel%2Einternal/",
      "korvel-app://korvel.internal\t/",
      "korvel-app://korvel.internal/\t/evil.example",
      "korvel-app://korvel.internal/\n",
      "korvel-app://korvel.internal/\r/x",
      "korvel-app://korvel.internal/\x7f",
      "\tkorvel-app://korvel.internal/",
      "korvel-app:/\t/evil.example/",
      "korvel-app://%2F%2Fevil.example/",
      "korvel-app:%2F%2Fkorvel.internal/",
      "javascript:korvel-app://korvel.internal/",
      "javascript://korvel.internal/%0aalert(1)",
      "ftp://korvel.internal/",
      "http://korvel.internal\\@evil.example/",
  };
  for (const char* url : refused) EXPECT_FALSE(is_app_url(url)) << url;
  // Escapes are fine once the host is settled: %09 in the query and %2F%2F in the path stay plain
  // text and cannot change the host.
  const char* accepted[] = {
      "korvel-app://korvel.internal/",
      "KORVEL-APP://KORVEL.INTERNAL/studio/1?x=%09#y",
      "korvel-app://korvel.internal/%2F%2Fevil.example",
      "https://korvel.internal/play/7",
  };
  for (const char* url : accepted) EXPECT_TRUE(is_app_url(url)) << url;
}

TEST(MediaRequestPolicy, MicrophoneOnlyForTheAppsOwnPage) {
  struct Case {
    const char* page;
    MediaRequest asked;
    bool want;
  };
  // The fields are audio, video and display, in that order.
  const MediaRequest mic{true, false, false};
  // Both conditions must hold: the page is an app address and the request is for audio alone.
  // Adding camera or screen capture refuses the whole request instead of granting the microphone
  // part, and a request for nothing is refused too.
  const Case cases[] = {
      {"korvel-app://korvel.internal/studio/7", mic, true},
      {"korvel-app://korvel.internal/index.html", mic, true},
      {"https://korvel.internal/studio/7", mic, true},
      {"https://games.example/play/7", mic, false},      // another page in the view
      {"https://korvel.internal.evil.com/", mic, false}, // a look-alike host
      {"about:blank", mic, false},
      {"", mic, false},
      {"korvel-app://korvel.internal/studio/7", {true, true, false}, false},  // camera too
      {"korvel-app://korvel.internal/studio/7", {false, true, false}, false}, // camera alone
      {"korvel-app://korvel.internal/studio/7", {true, false, true}, false},  // screen capture
      {"korvel-app://korvel.internal/studio/7", {false, false, false}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(media_request_allowed(c.page, c.asked), c.want)
        << c.page << " audio=" << c.asked.audio << " video=" << c.asked.video << " display=" << c.asked.display;
}

// The path is copied as written: an empty query and fragment keep their "?#", escapes are not
// decoded, and an address without a path gives "/".
TEST(AppPath, KeepsQueryAndFragmentEvenWhenEmpty) {
  EXPECT_EQ(app_path_of("korvel-app://korvel.internal/ru/studio/42?tab=code#files"), "/ru/studio/42?tab=code#files");
  EXPECT_EQ(app_path_of("korvel-app://korvel.internal/g/a?#"), "/g/a?#");
  EXPECT_EQ(app_path_of("korvel-app://korvel.internal/g/a%20b"), "/g/a%20b");
  EXPECT_EQ(app_path_of("https://korvel.internal"), "/");
}

// The app's own scheme is not external, so app pages are never handed to the system opener by this
// check.
TEST(ExternalScheme, OnlyWebMailAndPhone) {
  for (auto url : {"http://a.b/", "https://a.b/", "mailto:x@y.z", "tel:1"}) EXPECT_TRUE(is_external_scheme(url)) << url;
  for (auto url : {"ftp://a.b/", "file:///x", "javascript:1", "korvel-app://korvel.internal/", "x"})
    EXPECT_FALSE(is_external_scheme(url)) << url;
}

// With no known downloads folder any absolute path passes, yet ".." is still refused.
TEST(Downloads, AllowedOnlyInsideTheDownloadsFolder) {
  const std::optional<std::string> dl = "/home/u/Downloads";
  struct Case {
    const char* dest;
    std::optional<std::string> folder;
    bool want;
  };
  // The match is by whole path component, so "/home/u/DownloadsX" is outside even though it begins
  // with the same characters. A ".." is refused before it can lead from the folder to a sibling
  // such as ".bashrc".
  const Case cases[] = {
      {"/home/u/Downloads", dl, true},
      {"/home/u/Downloads/file.zip", dl, true},
      {"/home/u/Downloads/sub/file.zip", dl, true},
      {"/tmp/file.zip", dl, false},
      {"file.zip", dl, false},
      {"/home/u/Downloads/../.bashrc", dl, false},
      {"/home/u/DownloadsX/file", dl, false},
      {"/anywhere/file", std::nullopt, true},
      {"/anywhere/../file", std::nullopt, false},
  };
  for (const auto& c : cases) EXPECT_EQ(download_allowed(c.dest, c.folder), c.want) << c.dest;
}

TEST(Downloads, NamesAreSanitisedAndNeverOverwrite) {
  struct Case {
    const char* suggested;
    const char* want;
  };
  // Only the part after the last slash or backslash survives, then control characters, outer
  // spaces and a trailing dot go. When nothing usable is left, as with "dir/" or "..", the name
  // falls back to "download".
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../.bashrc", ".bashrc"},
      {"a\\b\\c.txt", "c.txt"},
      {"..", "download"},
      {"", "download"},
      {"dir/", "download"},
      {"bad\nname\x01.txt", "badname.txt"},
      {"  spaced.txt  ", "spaced.txt"},
      {"trailing.", "trailing"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_download_name(c.suggested), c.want) << c.suggested;

  std::set<std::string> existing = {"/d/report.pdf", "/d/report (2).pdf", "/d/README"};
  // Stands in for the disk, so name clashes can be set up without creating files.
  auto exists = [&](const std::string& p) { return existing.count(p) > 0; };
  // The plain name and "(2)" are taken, so the count goes on to 3; it is placed before the
  // extension.
  EXPECT_EQ(download_destination("/d", "report.pdf", exists), "/d/report (3).pdf");
  // Without an extension the count goes at the end, and the folder's trailing slash is not
  // doubled.
  EXPECT_EQ(download_destination("/d/", "README", exists), "/d/README (2)");
  // The suggested name is sanitised before it is joined to the folder, so its directories are
  // lost.
  EXPECT_EQ(download_destination("/d", "../../etc/passwd", exists), "/d/passwd");
  EXPECT_EQ(download_destination("/d", ".hidden", exists), "/d/.hidden");
}
