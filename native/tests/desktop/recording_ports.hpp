/*
 * Lets tests of the shell's logic run without a display: a ShellFixture builds an App over
 * in-memory ports, the test drives the App, then reads the flags, strings and lists the ports
 * filled in. The fixture and the App work on the same shared objects, so a switch a test flips,
 * such as fail_zoom or present, counts from the next call on. The ports take no lock around their
 * lists, so drive and check them from one thread.
 */
#pragma once
// Port implementations for the shell's logic tests: they record what the core asks
// of the window, notifier and opener, and can be told to fail.
#include "core/app.hpp"
#include "core/error.hpp"
#include "desktop/desktop_state.hpp"
#include "support/recording_events.hpp"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace korvel::test {

struct RecordingWindow : Window {
  // Keeps call order for show, unminimize, focus, fullscreen and reload; set_zoom and the queries
  // leave no entry, so a test reads zoom itself.
  std::vector<std::string> calls;
  bool focused = false, minimized = false, fullscreen = false;
  double zoom = 1.0;
  // A set switch makes its method throw before anything is recorded or changed. fail_queries
  // covers is_focused and is_minimized, but not is_fullscreen.
  bool fail_zoom = false, fail_reload = false, fail_queries = false;

  void show() override { calls.push_back("show"); }
  void unminimize() override {
    calls.push_back("unminimize");
    minimized = false;
  }
  void set_focus() override { calls.push_back("focus"); }
  bool is_fullscreen() override { return fullscreen; }
  bool is_focused() override {
    if (fail_queries) throw Error("query failed");
    return focused;
  }
  bool is_minimized() override {
    if (fail_queries) throw Error("query failed");
    return minimized;
  }
  void set_fullscreen(bool on) override {
    calls.push_back(on ? "fullscreen:on" : "fullscreen:off");
    fullscreen = on;
  }
  void set_zoom(double f) override {
    if (fail_zoom) throw Error("zoom refused");
    zoom = f;
  }
  void reload() override {
    if (fail_reload) throw Error("reload refused");
    calls.push_back("reload");
  }
};

struct OneWindow : WindowPort {
  std::shared_ptr<RecordingWindow> main = std::make_shared<RecordingWindow>();
  bool present = true;
  // Clearing present hides the window without destroying it, so a reference taken earlier through
  // ShellFixture::main() stays valid.
  std::shared_ptr<Window> find(std::string_view label) override { return present && label == "main" ? main : nullptr; }
};

struct RecordingNotifier : Notifier {
  struct Shown {
    int id;
    std::string title, body;
  };
  std::vector<Shown> shown;
  // Empty until on_tap is called, and replaced by a later on_tap. A test plays a click by calling
  // it with a notification id.
  std::function<void(int)> tap;
  std::string fail_with; // non-empty: show fails with this text
  void show(int id, const std::string& title, const std::string& body) override {
    if (!fail_with.empty()) throw Error(fail_with);
    shown.push_back({id, title, body});
  }
  void on_tap(std::function<void(int)> cb) override { tap = std::move(cb); }
};

struct RecordingOpener : Opener {
  std::vector<std::string> opened;
  std::string fail_with;
  void open_url(const std::string& url) override {
    if (!fail_with.empty()) throw Error(fail_with);
    opened.push_back(url);
  }
  // Folder and reveal requests share the list with plain URLs and differ by prefix: "/tmp" is
  // stored as "folder:/tmp". fail_with has no effect on these two.
  void show_folder(const std::string& f) override { opened.push_back("folder:" + f); }
  void reveal_file(const std::string& f) override { opened.push_back("reveal:" + f); }
};

// An App wired to the recording ports, with DesktopState registered as start-up does.
struct ShellFixture {
  std::shared_ptr<OneWindow> windows = std::make_shared<OneWindow>();
  std::shared_ptr<testing::RecordingEvents> events = std::make_shared<testing::RecordingEvents>();
  std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  // Members are built in declaration order, so the ports must stay declared above app.
  App app{Ports{events, windows, opener, notifier, nullptr, nullptr}, 1};
  std::shared_ptr<desktop::DesktopState> state = std::make_shared<desktop::DesktopState>();

  // The App gets the pointer the fixture keeps, so a test can read through state what an action
  // stored.
  ShellFixture() { app.state().manage(state); }
  RecordingWindow& main() { return *windows->main; }
};

} // namespace korvel::test
