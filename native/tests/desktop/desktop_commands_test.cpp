/*
 * Sends desktop commands through a dispatcher as JSON calls and compares the ok flag and text of
 * each answer. The recording ports stand in for the opener, notifier and window, so a test can
 * both inject a failure and see what reached the desktop. Port state lasts for the whole test, so
 * a step that depends on it has to reset it first.
 */
#include "main/command_table.hpp"
#include "recording_ports.hpp"

#include <gtest/gtest.h>

#include <future>

using namespace korvel;
namespace bj = boost::json;

namespace {

// Turns the callback answer into a return value. The callback holds a reference to the local
// promise, which works because get() blocks until the answer arrives; a command must answer
// exactly once.
main::CommandAnswer call(App& app, main::Dispatcher& d, std::string name, bj::value args) {
  std::promise<main::CommandAnswer> p;
  main::CommandCall c{std::move(name), std::move(args), [&p](main::CommandAnswer a) { p.set_value(std::move(a)); }};
  EXPECT_TRUE(d.dispatch(app, std::move(c)));
  return p.get_future().get();
}

struct Commands : ::testing::Test {
  test::ShellFixture f;
  main::Dispatcher d;
  Commands() { desktop::register_desktop_commands(d); }
  main::CommandAnswer run(std::string name, bj::value args) { return call(f.app, d, std::move(name), std::move(args)); }
};

} // namespace

TEST_F(Commands, OpenExternalChecksTheUrl) {
  struct Case {
    const char* url;
    bool ok;
    // The error text when ok is false, otherwise the normalised URL given to the opener.
    const char* text_or_opened;
  };
  const Case cases[] = {
      {"javascript:alert(1)", false, "scheme 'javascript' is not allowed"},
      {"hello", false, "invalid url: relative URL without a base"},
      {"file:///etc/passwd", false, "scheme 'file' is not allowed"},
      {"mailto:someone@example.com", true, "mailto:someone@example.com"},
      {"https://example.com", true, "https://example.com/"},
      {"HTTPS://Example.COM/a?b#c", true, "https://example.com/a?b#c"},
      {"tel:+1555", true, "tel:+1555"},
  };
  for (const auto& c : cases) {
    // Without this, the size check of 1 would count URLs from earlier cases.
    f.opener->opened.clear();
    auto a = run("desktop_open_external", bj::object{{"url", c.url}});
    EXPECT_EQ(a.ok, c.ok) << c.url << ": " << a.text;
    if (c.ok) {
      EXPECT_EQ(a.text, "null");
      ASSERT_EQ(f.opener->opened.size(), 1u);
      EXPECT_EQ(f.opener->opened[0], c.text_or_opened);
    } else {
      EXPECT_EQ(a.text, c.text_or_opened);
      EXPECT_TRUE(f.opener->opened.empty());
    }
  }
  f.opener->fail_with = "xdg-open failed";
  EXPECT_EQ(run("desktop_open_external", bj::object{{"url", "https://a.b/"}}).text, "xdg-open failed");
}

TEST_F(Commands, ViewActionAndNotifyAnswerJsonOrTheErrorText) {
  auto a = run("desktop_view_action", bj::object{{"action", "Reload"}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "unknown view action 'Reload'");
  a = run("desktop_view_action", bj::object{{"action", "zoom_in"}});
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, "null");
  EXPECT_EQ(f.main().zoom, 1.1);

  a = run("desktop_notify", bj::object{{"title", "Ready"}, {"body", "Done"}, {"path", nullptr}});
  EXPECT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text, "true");
  f.main().focused = true;
  a = run("desktop_notify", bj::object{{"title", "Ready"}, {"body", "Done"}});
  EXPECT_EQ(a.text, "false");
  // A focused window would skip the notification before the notifier could fail.
  f.main().focused = false;
  f.notifier->fail_with = "GDBus.Error: no server";
  a = run("desktop_notify", bj::object{{"title", "Ready"}, {"body", "Done"}, {"path", "/studio/1"}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "GDBus.Error: no server");

  // The notifier still fails here, so "title" in the text shows that the bad argument is what gets
  // reported.
  a = run("desktop_notify", bj::object{{"body", "Done"}});
  EXPECT_FALSE(a.ok);
  EXPECT_NE(a.text.find("title"), std::string::npos) << a.text;
}
