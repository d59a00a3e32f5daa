// The add-on commands behind the main window's grants, and the launch links they
// answer and hold for the page.
#include "addons/deep_links.hpp"
#include "addons/linux_scheme_handler.hpp"
#include "addons/process_control.hpp"
#include "main/command_table.hpp"
#include "recording_ports.hpp"
#include "support/recording_events.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

using namespace korvel;
namespace bj = boost::json;

namespace {

// Runs the add-on commands through a dispatcher as a page would. The links object is shared
// between the test and the app's state, so a test can deliver links from the program's side and
// see through the commands and recorded events what the page gets.
struct Addons : ::testing::Test {
  test::ShellFixture f;
  main::Dispatcher d;
  std::shared_ptr<addons::DeepLinks> links = std::make_shared<addons::DeepLinks>();
  Addons() {
    addons::register_addon_commands(d);
    f.app.state().manage(links);
  }
  // Dispatches one command and waits for its answer; the defaults stand for a local page in the
  // main window. When dispatch returns false the answer is "<not found>" and the promise is not
  // waited for, which keeps an unknown command apart from a refused one, whose answer carries a
  // message.
  main::CommandAnswer run(std::string name, bj::value args = bj::object{}, std::string window = "main",
                          bool local = true) {
    std::promise<main::CommandAnswer> p;
    main::CommandCall c{std::move(name), std::move(args), [&p](main::CommandAnswer a) { p.set_value(std::move(a)); }};
    c.window = std::move(window);
    c.local = local;
    if (!d.dispatch(f.app, std::move(c))) return {false, "<not found>"};
    return p.get_future().get();
  }
};

// Writes down exit and restart instead of carrying them out, since the real thing would end the
// test process.
struct Control : addons::ProcessControl {
  std::vector<std::string> calls;
  void exit(int code) override { calls.push_back("exit " + std::to_string(code)); }
  void restart() override { calls.push_back("restart"); }
};

} // namespace

TEST_F(Addons, EveryPageCallIsCheckedAgainstTheMainWindowsGrants) {
  struct Case {
    const char* key;
    const char* window;
    bool local;
    bool ok;
    const char* text;
  };
  // A grant depends on the command, the window and whether the page is local. The same version
  // command passes in the main window, fails in "other" and fails for a page that is not local,
  // and the last two give the same kind of message.
  const Case cases[] = {
      {"plugin:app|version", "main", true, true, "\"1.1.338\""},
      {"plugin:app|name", "main", true, true, "\"Korvel\""},
      {"plugin:app|identifier", "main", true, true, "\"ai.korvel.studio\""},
      {"plugin:app|version", "other", true, false,
       "plugin:app|version not allowed on window \"other\": the window's capabilities do not grant it"},
      {"plugin:app|version", "main", false, false,
       "plugin:app|version not allowed on window \"main\": the window's capabilities do not grant it"},
      // Granted to nobody: refused before anything runs, whether or not it exists.
      {"plugin:dialog|open", "main", true, false,
       "plugin:dialog|open not allowed on window \"main\": the window's capabilities do not grant it"},
      {"plugin:fs|read_file", "main", true, false,
       "plugin:fs|read_file not allowed on window \"main\": the window's capabilities do not grant it"},
      {"plugin:deep-link|register", "main", true, false,
       "plugin:deep-link|register not allowed on window \"main\": the window's capabilities do not grant it"},
      // Granted but with nothing behind it here: not found.
      {"plugin:tray|new", "main", true, false, "<not found>"},
  };
  for (const auto& c : cases) {
    auto a = run(c.key, bj::object{}, c.window, c.local);
    EXPECT_EQ(a.ok, c.ok) << c.key << " " << c.window;
    EXPECT_EQ(a.text, c.text) << c.key << " " << c.window;
  }
}

TEST_F(Addons, ShellOpenTakesOnlyOutsideLinksAndProcessCommandsReachTheLoop) {
  EXPECT_EQ(run("plugin:shell|open", bj::object{{"path", "file:///etc/passwd"}}).text, "scheme 'file' is not allowed");
  EXPECT_TRUE(run("plugin:shell|open", bj::object{{"path", "https://korvel.ai/x"}}).ok);
  // The count of one also proves that the refused file link did not reach the opener.
  ASSERT_EQ(f.opener->opened.size(), 1u);
  EXPECT_EQ(f.opener->opened[0], "https://korvel.ai/x");

  // No process control has been registered yet, so the command is allowed but has nothing to act
  // on and says so.
  EXPECT_EQ(run("plugin:process|restart").text, "this program cannot be restarted or ended from the page");
  auto control = std::make_shared<Control>();
  // The explicit type registers the object under the interface instead of under the test's own
  // Control type.
  f.app.state().manage<addons::ProcessControl>(control);
  EXPECT_TRUE(run("plugin:process|exit", bj::object{{"code", 3}}).ok);
  // An exit code of 999 is refused, and the call list below shows that it did not reach the
  // control.
  EXPECT_FALSE(run("plugin:process|exit", bj::object{{"code", 999}}).ok);
  EXPECT_TRUE(run("plugin:process|restart").ok);
  EXPECT_EQ(control->calls, (std::vector<std::string>{"exit 3", "restart"}));
}

TEST_F(Addons, LaunchLinksAreCurrentAndLiveOnesWaitForThePage) {
  // With no launch links the answer is null, not an empty list.
  EXPECT_EQ(run("plugin:deep-link|get_current").text, "null");
  // Of the five arguments two remain. The scheme must match as a whole, so "korvelx" is dropped,
  // but its case does not matter, and a link that passes keeps its own spelling.
  links->set_current(addons::DeepLinks::links_in(
      {"--flag", "KORVEL://Studio/1", "korvelx://no", "https://a/", "korvel://b"}, {"korvel"}));
  EXPECT_EQ(run("plugin:deep-link|get_current").text, R"(["KORVEL://Studio/1","korvel://b"])");

  links->deliver(f.app, {"korvel://one"});
  links->deliver(f.app, {"korvel://two", "korvel://three"});
  // An empty delivery adds nothing to the queue. The queue counts deliveries, not links: three
  // links in two calls make two entries.
  links->deliver(f.app, {});
  EXPECT_TRUE(f.events->all().empty());
  EXPECT_EQ(links->queued(), 2u);
  // Subscribing to some other event must not release the waiting links, or they would be sent
  // before the page listens for them.
  EXPECT_TRUE(run("plugin:event|listen", bj::object{{"event", "other://x"}}).ok);
  EXPECT_TRUE(f.events->all().empty());
  // The right subscription releases the queue in order, with one event for each delivery, so two
  // links that came together stay together.
  EXPECT_TRUE(run("plugin:event|listen", bj::object{{"event", "deep-link://new-url"}}).ok);
  ASSERT_EQ(f.events->all().size(), 2u);
  EXPECT_EQ(f.events->all()[0].payload, R"(["korvel://one"])");
  EXPECT_EQ(f.events->all()[1].payload, R"(["korvel://two","korvel://three"])");
  // With the page subscribed, a link goes out at once as the third event.
  links->deliver(f.app, {"korvel://four"});
  EXPECT_EQ(f.events->all().size(), 3u);
  // A new page has not subscribed yet: links wait again.
  links->page_reset();
  links->deliver(f.app, {"korvel://five"});
  EXPECT_EQ(f.events->all().size(), 3u);
  // Listening again releases "five" as the fourth event. After unlisten, "six" has to wait, so the
  // events stay at four and one delivery is queued.
  EXPECT_TRUE(run("plugin:event|listen", bj::object{{"event", "deep-link://new-url"}}).ok);
  EXPECT_TRUE(run("plugin:event|unlisten", bj::object{{"event", "deep-link://new-url"}}).ok);
  links->deliver(f.app, {"korvel://six"});
  EXPECT_EQ(f.events->all().size(), 4u);
  EXPECT_EQ(links->queued(), 1u);
}

TEST(SchemeHandler, DesktopEntryQuotesThePathAndMimeappsKeepsOtherLines) {
  // The path holds a space, quotes, a dollar sign and a percent sign, the characters that need
  // care in an Exec line.
  addons::SchemeHandlerEntry e{"ai.korvel.studio.desktop", "Korvel", "/opt/my \"apps\"/$x/50%/korvel", {"korvel"}};
  const std::string entry = addons::linux_desktop_entry(e);
  // Two layers of escaping meet here: quoting puts a backslash before the quotes and the dollar
  // sign, and the entry's string rules double that backslash. The percent sign is doubled because
  // a single one starts a field code such as %u, which stands for the link.
  EXPECT_NE(entry.find("Exec=\"/opt/my \\\\\"apps\\\\\"/\\\\$x/50%%/korvel\" %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/korvel;\n"), std::string::npos);

  struct Case {
    const char* before;
    const char* after;
  };
  // A missing group is added at the end after a blank line. In an existing group the old handler
  // goes, even when written with spaces around "=", and the new one is placed last in that group,
  // before [Other]; lines for other types are kept.
  const Case cases[] = {
      {"", "[Default Applications]\nx-scheme-handler/korvel=ai.korvel.studio.desktop;\n"},
      {"[Added Associations]\ntext/plain=gedit.desktop;\n",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default "
       "Applications]\nx-scheme-handler/korvel=ai.korvel.studio.desktop;\n"},
      {"[Default Applications]\nx-scheme-handler/korvel = old.desktop;\ntext/html=firefox.desktop;\n[Other]\na=b\n",
       "[Default "
       "Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/korvel=ai.korvel.studio.desktop;\n[Other]\na=b\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(addons::linux_mimeapps_with_handler(c.before, {"korvel"}, "ai.korvel.studio.desktop"), c.after)
        << c.before;

  test::TempDir tmp("korvel-scheme");
  // Both folders are passed in, so the test writes below its temporary folder and not into the
  // user's settings.
  const std::string data = (tmp.path() / "share").string(), config = (tmp.path() / "config").string();
  EXPECT_TRUE(addons::install_linux_scheme_handler(data, config, e));
  EXPECT_FALSE(addons::install_linux_scheme_handler(data, config, e)); // nothing to change the second time
  EXPECT_TRUE(std::filesystem::exists(tmp.path() / "share/applications/ai.korvel.studio.desktop"));
}

// A mimeapps.list that is a link (settings kept in another folder) is written through
// the link, which stays; a link to nothing writable is replaced by a file. Both say so
// in the log, and the registration happens either way.
TEST(SchemeHandler, ALinkedMimeappsListIsFollowedOrReplaced) {
  namespace fs = std::filesystem;
  auto& logs = korvel::testing::LogCapture::install({"korvel::desktop"});
  addons::SchemeHandlerEntry e{"ai.korvel.studio.desktop", "Korvel", "/opt/korvel", {"korvel"}};
  const std::string ours = "x-scheme-handler/korvel=ai.korvel.studio.desktop;";
  // A file that cannot be opened reads as an empty string, so the search for the expected line
  // fails as a check instead of an exception.
  auto read = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    const char* name;
    const char* link_to; // relative to the temporary folder
    bool prepare_target; // the target exists with a line of the user's
    // True when the link must survive and the registration land in its target, false when a plain
    // file must take the link's place.
    bool followed;
  };
  // What decides is whether the target can be written. The "dotfiles" folder is made for each row,
  // so a missing file in it can be created through the link, while "gone" is not made, a folder
  // cannot hold the list, and a link to itself leads nowhere.
  const Case cases[] = {
      {"a link to a file elsewhere", "dotfiles/mimeapps.list", true, true},
      {"a link to a file not yet made in a folder that exists", "dotfiles/mimeapps.list", false, true},
      {"a link into a folder that does not exist", "gone/mimeapps.list", false, false},
      {"a link to a folder", "dotfiles", false, false},
      {"a link to itself", "config/mimeapps.list", false, false},
  };
  for (const auto& c : cases) {
    // The capture is shared by the rows, and each expects exactly one matching line, so lines from
    // the row before must go.
    logs.clear();
    test::TempDir tmp("korvel-scheme-link");
    const fs::path data = tmp.path() / "share", config = tmp.path() / "config", target = tmp.path() / c.link_to;
    fs::create_directories(config);
    fs::create_directories(tmp.path() / "dotfiles");
    if (c.prepare_target) std::ofstream(target) << "[Added Associations]\ntext/plain=gedit.desktop;\n";
    // A link may be made before its target exists. In the last row target is the link's own path,
    // which gives the loop.
    fs::create_symlink(target, config / "mimeapps.list");

    EXPECT_TRUE(addons::install_linux_scheme_handler(data.string(), config.string(), e)) << c.name;
    if (c.followed) {
      // is_symlink looks at the link itself without following it, so it tells whether the link is
      // still there.
      EXPECT_TRUE(fs::is_symlink(config / "mimeapps.list")) << c.name;
      EXPECT_NE(read(target).find(ours), std::string::npos) << c.name;
      // Registering must add to the user's list, so the line written beforehand has to be there
      // afterwards.
      if (c.prepare_target) EXPECT_NE(read(target).find("text/plain=gedit.desktop;"), std::string::npos) << c.name;
      EXPECT_EQ(logs.matching("registering in the file it points at").size(), 1u) << c.name << "\n" << logs.text();
    } else {
      EXPECT_FALSE(fs::is_symlink(config / "mimeapps.list")) << c.name;
      EXPECT_NE(read(config / "mimeapps.list").find(ours), std::string::npos) << c.name;
      EXPECT_EQ(logs.matching("replacing it with a file of its own").size(), 1u) << c.name << "\n" << logs.text();
    }
    // Nothing left to change the second time.
    EXPECT_FALSE(addons::install_linux_scheme_handler(data.string(), config.string(), e)) << c.name;
  }
}

// Links handed to the program from outside never reach the page when a parser could
// read another host or a hidden character out of them; ordinary links pass unchanged.
TEST(LaunchLinks, HostileLinksAreRefusedAndOrdinaryOnesPass) {
  // One scheme is the beginning of the other, so a link has to be matched by its whole scheme.
  const std::vector<std::string> schemes = {"korvel", "korvel-staging"};
  // Links are judged as they read after decoding too. In the first one %2F%09%2F becomes a slash,
  // a tab and a slash; URL parsers drop the tab, and "//evil.example" then names a host. The path
  // given to "open" must be present and begin with a single slash.
  const std::string refused[] = {
      // Control characters, raw or encoded, anywhere.
      "korvel://open?path=%2F%09%2Fevil.example",
      "korvel://open?path=/%0a/evil.example",
      "korvel://open?path=%2F%0D%2Fevil.example",
      "korvel://open?path=/%00x",
      "korvel://open?path=/x%7F",
      "korvel://studio/301%09",
      "korvel://studio/301\t",
      "korvel://studio/\n301",
      "korvel://auth?code=abc%0A",
      std::string("korvel://home\x1b"),
      // Other hosts, credentials, ports.
      "korvel://evil.example/studio/1",
      "korvel://user@studio/1",
      "korvel://studio:80/1",
      "korvel://%2F%2Fevil.example/",
      "korvel://open?path=//evil.example",
      "korvel://open?path=%2F%2Fevil.example",
      "korvel://open?path=/%5Cevil.example",
      "korvel://open?path=/\\evil.example",
      "korvel://open?path=/a\\b",
      "korvel://open?path=https://evil.example/",
      // Encoded slashes and backslashes in the path.
      "korvel://studio/%2F%2Fevil.example",
      "korvel://game/..%2F..%2Fetc",
      "korvel://game/a%5cb",
      "korvel://game/a\\b",
      // Script addresses and paths that are not in-app paths.
      "korvel://open?path=javascript:alert(1)",
      "korvel://open?path=javascript%3Aalert(1)",
      "korvel:javascript:alert(1)",
      "korvel://open",
      "korvel://open?path=",
      "korvel://open?path=studio/1",
  };
  // Both entry points are checked: refusal() must give a reason, and links_in() must drop the link
  // although its scheme is accepted.
  for (const auto& link : refused) {
    EXPECT_TRUE(addons::DeepLinks::refusal(link).has_value()) << link;
    EXPECT_TRUE(addons::DeepLinks::links_in({link}, schemes).empty()) << link;
  }
  // Near misses that must not be caught: an empty host with a doubled slash later in the path, an
  // encoded query and fragment inside an in-app path, and a second path parameter, which does not
  // count beside the first.
  const std::string passed[] = {
      "korvel://studio/301",
      "KORVEL://Studio/301?tab=files",
      "korvel-staging://play/7",
      "korvel:///studio//301",
      "korvel://open?path=%2Fstudio%2F42",
      "korvel://open?path=/ru/play/7%3Fx%3D1%23y",
      "korvel://open?path=/studio/42&path=//ignored.example",
      "korvel://auth?code=X&provider=google",
      "korvel://auth?error=access_denied",
      "korvel://home",
      "korvel://plan/abc/review?start=1",
  };
  for (const auto& link : passed) {
    // value_or puts the refusal's own text into the failure message, where a plain has_value()
    // check would print just true or false.
    EXPECT_EQ(addons::DeepLinks::refusal(link).value_or("(passed)"), "(passed)") << link;
    // The link must come back exactly as given, with its upper-case scheme and its escapes left
    // alone.
    EXPECT_EQ(addons::DeepLinks::links_in({link}, schemes), std::vector<std::string>{link}) << link;
  }
}
