/*
 * Drives a real main window and checks what the page, the command bridge and the native shell see
 * of each other. Page scripts run through js(), which answers the JSON text of the result, so
 * expected values are spelled as JSON, quotes included. Commands go from the page's invoke to a
 * handler and come back as a settled promise. Events go from App::emit, or from the shell's menu
 * and window handling, to listeners that push into window.__events, which the tests then read. A
 * listener has to be registered before the event a test counts on, and later effects are awaited
 * with pump_until() because they need the GTK loop.
 */
#include "window_fixture.hpp"

#include "desktop/app_url.hpp"
#include "desktop/desktop_state.hpp"
#include "desktop/shell.hpp"
#include "desktop/single_instance.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace korvel;
using test::WindowFixture;
namespace bj = boost::json;

namespace {

// KORVEL_ROOT wins, then the parent of KORVEL_SOURCE_DIR, then the current directory. With only
// KORVEL_SOURCE_DIR=/src/native set, the result is /src/native/../test-artifacts.
std::string artifacts_dir() {
  std::string root;
  if (const char* r = std::getenv("KORVEL_ROOT")) root = r;
  else if (const char* s = std::getenv("KORVEL_SOURCE_DIR")) root = std::string(s) + "/..";
  else root = ".";
  // Creates missing parents too and accepts a folder that already exists, so repeated runs can
  // share it.
  std::filesystem::create_directories(root + "/test-artifacts");
  return root + "/test-artifacts";
}

// Stops before the opening parenthesis so that a test can append the command name and arguments.
// The await makes js() answer the command's result, not a promise.
const char* kInvoke = "return await window.__KORVEL_INTERNALS__.invoke";

} // namespace

TEST_F(WindowFixture, PageLoadsFromTheAppSchemeUnderItsPolicy) {
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with this
  // prefix".
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view())).rfind("korvel-app://korvel.internal/", 0), 0u);
  // The page reads the header of its own address (app responses are CORS-enabled).
  const std::string csp = js("const r = await fetch(location.href); return r.headers.get('content-security-policy');");
  EXPECT_NE(csp.find("connect-src 'self' korvel-app: http://127.0.0.1:*"), std::string::npos) << csp;
  // The policy is enforced: a connection to a remote http host is refused by it.
  EXPECT_EQ(js("try { await fetch('http://10.255.255.1/x'); } catch (e) {} "
               "await new Promise(r => setTimeout(r, 50)); return window.__violations;"),
            R"(["connect-src"])");
  EXPECT_EQ(js("return typeof window.__KORVEL_INTERNALS__.invoke;"), R"("function")");
}

TEST_F(WindowFixture, InvokeAnswersJsonAndRejectsWithThePlainErrorText) {
  shell().dispatcher().set("get_workspace_root", [](main::CommandContext&) -> boost::asio::awaitable<bj::value> {
    co_return bj::object{{"root", "/home/u/Korvel Games"}, {"n", 1.5}, {"list", bj::array{1, "two", nullptr}}};
  });
  // The answer mixes a text with a space, a fraction, an integer and a null inside a list, so a
  // value changed on its way through JSON would show in the comparison.
  EXPECT_EQ(js("const r = await window.__KORVEL_INTERNALS__.invoke('get_workspace_root', {});"
               "return [r.root, r.n, r.list];"),
            R"(["/home/u/Korvel Games",1.5,[1,"two",null]])");
  struct Case {
    const char* call;
    const char* want;
  };
  // The first and last rows call the same command: one with a value it does not know, the other
  // without the key at all. Each must be refused with its own text.
  const Case cases[] = {
      {"('desktop_view_action', {action: 'Reload'})", R"("string:unknown view action 'Reload'")"},
      {"('no_such_command', {})", R"("string:command no_such_command not found")"},
      {"('desktop_open_external', {url: 'javascript:alert(1)'})", R"("string:scheme 'javascript' is not allowed")"},
      {"('desktop_view_action', {})", R"("string:command desktop_view_action missing required key action")"},
  };
  for (const auto& c : cases) {
    // Adding typeof to the text shows that the promise rejects with a plain string. An Error
    // object would read "object:Error: ..." and fail, even with the right message. A call that
    // wrongly succeeds reads "resolved".
    EXPECT_EQ(js(std::string("try { await window.__KORVEL_INTERNALS__.invoke") + c.call +
                 "; return 'resolved'; } catch (e) { return typeof e + ':' + e; }"),
              c.want)
        << c.call;
  }
}

// An answer that comes after the script context of the newest message may have been
// dropped by WebKit goes back as marked text, not as a script value: the page must
// see the same answers, values and refusals alike, either way.
TEST_F(WindowFixture, AnswersReadTheSameWhetherSentAsValueOrAsText) {
  // The root holds multi-byte UTF-8 characters, double quotes and a backslash, which are the
  // characters that a missing or doubled escape would damage on the text path.
  shell().dispatcher().set("get_workspace_root", [](main::CommandContext&) -> boost::asio::awaitable<bj::value> {
    co_return bj::object{{"root", "/home/u/\xc3\xa9 \"q\" \\ \xe2\x9c\x93"}, {"list", bj::array{1, "two", nullptr}}};
  });
  struct Mode {
    const char* name;
    int64_t idle_ms;
  };
  // The number is the idle time after which the script context counts as possibly dropped: 8000 ms
  // keeps these quick answers on the value path, 0 ms moves them to the text path.
  for (const Mode mode : {Mode{"value", 8000}, Mode{"text", 0}}) {
    gtk::Bridge::set_reply_context_idle_ms_for_tests(mode.idle_ms);
    EXPECT_EQ(js("const r = await window.__KORVEL_INTERNALS__.invoke('get_workspace_root', {});"
                 "return [r.root, r.list];"),
              "[\"/home/u/\xc3\xa9 \\\"q\\\" \\\\ \xe2\x9c\x93\",[1,\"two\",null]]")
        << mode.name;
    // Refusals have to keep their form as well: a plain string on both paths.
    EXPECT_EQ(js("try { await window.__KORVEL_INTERNALS__.invoke('no_such_command', {}); return 'resolved'; }"
                 " catch (e) { return typeof e + ':' + e; }"),
              R"("string:command no_such_command not found")")
        << mode.name;
    // 300 calls are open at once. The script counts the answers whose list is not intact, so "0"
    // means that all 300 came back whole.
    EXPECT_EQ(
        js("const bridge = window.__KORVEL_INTERNALS__;"
           "const all = await Promise.all(Array.from({ length: 300 }, () => bridge.invoke('get_workspace_root', {})));"
           "return all.filter((r) => r.list[1] !== 'two').length;"),
        "0")
        << mode.name;
  }
  // The limit is set through a static function and not on this window's bridge, so it would
  // outlive the test. Left at 0, it would put later tests on the text path.
  gtk::Bridge::set_reply_context_idle_ms_for_tests(8000);
}

// Thousands of calls in a row, answered at once (a ping, an unknown command) or from
// a worker (a command), each to its own caller: every reply must reach its promise
// and the program must stay up.
TEST_F(WindowFixture, ThousandsOfCallsInARowAllAnswer) {
  // A command of the table, made to echo its argument.
  shell().dispatcher().set("set_workspace_root", [](main::CommandContext& c) -> boost::asio::awaitable<bj::value> {
    // Echoing the argument makes each answer unique ('n0' to 'n1499'), so a reply handed to the
    // wrong caller is noticed.
    co_return bj::value(c.str("path"));
  });
  // The pings skip invoke and use the document events directly: each id is put in the map before
  // its request is sent, and a reply with an id not in the map, such as one meant for invoke, is
  // ignored. The loop waits for each answer before the next call, while the last 1500 commands are
  // all open together. A lost reply leaves its promise unsettled, so the script cannot reach "0".
  EXPECT_EQ(js(R"JS(
    const doc = document;
    const waiting = new Map();
    doc.addEventListener('__korvel_bridge_reply', (e) => {
      const m = JSON.parse(e.detail);
      const r = waiting.get(m.id);
      if (r) { waiting.delete(m.id); r(m); }
    });
    const ping = (id) => new Promise((resolve) => {
      waiting.set(id, resolve);
      doc.dispatchEvent(new CustomEvent('__korvel_bridge_request', { detail: JSON.stringify({ id, ping: true }) }));
    });
    const bridge = window.__KORVEL_INTERNALS__;
    let wrong = 0;
    for (let i = 0; i < 1500; i++) {
      const p = await ping('p' + i);
      if (p.id !== 'p' + i || !p.ok || p.value !== null) wrong++;
      const refused = await bridge.invoke('no_such_command', {}).then(() => 'resolved', (e) => e);
      if (refused !== 'command no_such_command not found') wrong++;
    }
    const answers = await Promise.all(Array.from({ length: 1500 }, (_, i) => bridge.invoke('set_workspace_root', { path: 'n' + i })));
    answers.forEach((a, i) => { if (a !== 'n' + i) wrong++; });
    return wrong;)JS"),
            "0");
}

TEST_F(WindowFixture, EventsArriveInEmissionOrderAndMenuAndNewWindowsReachThePage) {
  // Each listen is awaited, so all three listeners exist before the worker emits its first event.
  ASSERT_EQ(
      js("await window.__KORVEL_INTERNALS__.listen('test://seq', (e) => window.__events.push(e.payload.n));"
         "await window.__KORVEL_INTERNALS__.listen('desktop://menu', (e) => window.__events.push(e.payload));"
         "await window.__KORVEL_INTERNALS__.listen('desktop://open-path', (e) => window.__events.push(e.payload));"
         "return true;"),
      "true");
  // The counter may already hold batches from the page's start, so only the difference is compared
  // below.
  const uint64_t batches_before = shell().bridge().delivered_batches();
  std::thread worker([&] {
    for (int i = 0; i < 300; ++i) shell().app().emit("test://seq", bj::object{{"n", i}});
  });
  // The GTK loop does not run while this thread waits here, so emit() must return without waiting
  // for delivery to the page. Otherwise the join would never end.
  worker.join();
  ASSERT_TRUE(pump_until([&] { return js("return window.__events.length;") == "300"; }));
  // Builds "[0,1,...,299]". Comparing the whole array catches a lost, doubled or swapped event in
  // one go.
  std::string want = "[";
  for (int i = 0; i < 300; ++i) want += (i ? "," : "") + std::to_string(i);
  EXPECT_EQ(js("return window.__events;"), want + "]");
  // Fewer batches than the 300 events means that at least one batch carried more than one.
  EXPECT_LT(shell().bridge().delivered_batches() - batches_before, 300u) << "events are batched per loop turn";

  // "Settings…" from the menu, and a page asking for a new window on a studio page.
  js("window.__events = []; return 0;");
  // The action group is looked up on the window under the prefix "menu", and activating an action
  // there stands in for a click. "fe-settings" reaches the page as the action "settings".
  GActionGroup* menu = gtk_widget_get_action_group(GTK_WIDGET(shell().main_window()->gtk_window()), "menu");
  ASSERT_NE(menu, nullptr);
  g_action_group_activate_action(menu, "fe-settings", nullptr);
  // The page gets only the path, query and fragment of the address, without scheme and host.
  js("window.open('korvel-app://korvel.internal/ru/studio/42?tab=code#files'); return 0;");
  ASSERT_TRUE(pump_until([&] { return js("return window.__events.length;") == "2"; }));
  EXPECT_EQ(js("return window.__events;"), R"([{"action":"settings"},{"path":"/ru/studio/42?tab=code#files"}])");

  // A blocked navigation leaves the page where it is.
  js("location.href = 'file:///etc/passwd'; return 0;");
  // The condition never holds, so this simply runs the loop for 0.3 seconds, giving the navigation
  // time to be decided. The false it returns is expected.
  pump_until([] { return false; }, 0.3);
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view())).rfind("korvel-app://", 0), 0u);
}

TEST_F(WindowFixture, FramesAndRemotePagesReachNeitherBridgeNorEvents) {
  // The frame loads on its own schedule, so its report may still be null after the main page has
  // loaded.
  ASSERT_TRUE(pump_until([&] { return js("return window.__frameReport !== null;") == "true"; }));
  EXPECT_EQ(js("const r = window.__frameReport; return [r.internals, r.handlers, r.parentInternals];"),
            R"(["undefined","undefined","blocked"])");

  // A remote page in the main frame: no bridge in the page, no events for it, and a
  // call that reaches the handler anyway is refused by the native side.
  const std::string remote = remote_->url("/remote.html");
  webkit_web_view_load_uri(view(), remote.c_str());
  // Without this wait the next scripts could still run in the app page, where the bridge does
  // exist.
  ASSERT_TRUE(wait_loaded(remote));
  EXPECT_EQ(js("return [typeof window.__KORVEL_INTERNALS__, typeof (window.webkit && window.webkit.messageHandlers "
               "&& window.webkit.messageHandlers.korvel)];"),
            R"(["undefined","undefined"])");
  // The isolated world has globals of its own, so the check in the page's world above says nothing
  // about this one.
  EXPECT_EQ(js_in_bridge_world("return typeof globalThis.__korvelDeliver;"), R"("undefined")");
  // Both counters are read before the emit. The rise of the dropped count shows that the event has
  // been handled, and only then does an unchanged delivered count prove anything.
  const uint64_t dropped = shell().bridge().dropped_batches(), delivered = shell().bridge().delivered_batches();
  shell().app().emit("test://seq", bj::object{{"n", 1}});
  ASSERT_TRUE(pump_until([&] { return shell().bridge().dropped_batches() > dropped; }));
  EXPECT_EQ(shell().bridge().delivered_batches(), delivered);
  // The handler can still be reached from the isolated world. The refusal comes as a normal answer
  // with ok false, so the promise resolves and the catch branch is not taken.
  EXPECT_EQ(js_in_bridge_world("try { return await window.webkit.messageHandlers.korvel.postMessage("
                               "JSON.stringify({id: 1, cmd: 'desktop_view_action', args: {action: 'zoom_in'}})); } "
                               "catch (e) { return 'threw ' + e; }"),
            R"("{\"id\":1,\"ok\":false,\"error\":\"the command bridge is only open to the app's own page\"}")");
  EXPECT_EQ(shell().bridge().refused_calls(), 1u);
  // Had the refused zoom_in run, the zoom would now be 1.1.
  EXPECT_EQ(*shell().app().state().try_get<desktop::DesktopState>()->zoom.lock(), 1.0);
}

TEST_F(WindowFixture, ZoomStepsAlongTheLadder) {
  struct Step {
    const char* action;
    double zoom;
  };
  // The steps build on each other, so their order matters: from 1.0 up to 1.1, 1.25 and 1.5, where
  // one more zoom_in changes nothing, then back to 1.0 and down to 0.9 and 0.8.
  const Step steps[] = {{"zoom_in", 1.1},    {"zoom_in", 1.25}, {"zoom_in", 1.5}, {"zoom_in", 1.5},
                        {"zoom_reset", 1.0}, {"zoom_out", 0.9}, {"zoom_out", 0.8}};
  for (const auto& s : steps) {
    EXPECT_EQ(js(std::string(kInvoke) + "('desktop_view_action', {action: '" + s.action + "'});"), "null");
    // The view's zoom is polled because it may change later than the command's answer arrives.
    EXPECT_TRUE(pump_until([&] { return webkit_web_view_get_zoom_level(view()) == s.zoom; }, 5))
        << s.action << " gave " << webkit_web_view_get_zoom_level(view());
  }
}

TEST_F(WindowFixture, NotificationTapOpensItsPathInThePage) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (the test runner starts one)";
  js("window.__events = []; await window.__KORVEL_INTERNALS__.listen('desktop://open-path', "
     "(e) => window.__events.push(e.payload.path)); return 0;");
  // The user is not looking at the window, so notifications are shown.
  GdkEvent* out = gdk_event_new(GDK_FOCUS_CHANGE);
  out->focus_change.in = FALSE;
  // gdk_event_free releases the event's window, so the event needs a reference of its own. Without
  // it the main window's GdkWindow would lose one that others rely on.
  out->focus_change.window =
      GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(shell().main_window()->gtk_window()))));
  gtk_widget_send_focus_change(GTK_WIDGET(shell().main_window()->gtk_window()), out);
  gdk_event_free(out);
  ASSERT_FALSE(shell().main_window()->is_focused());

  EXPECT_EQ(js("try { await window.__KORVEL_INTERNALS__.invoke('desktop_notify', {title: 't', body: 'b', path: null});"
               " return 'shown'; } catch (e) { return typeof e; }"),
            R"("string")")
      << "no notification service runs yet: the command rejects with the service's text";

  // A notification service of our own on the private session bus.
  GPid mock = 0;
  // Debian's interpreter: the notification template comes with its python3-dbusmock.
  const char* argv[] = {"/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon", nullptr};
  ASSERT_TRUE(g_spawn_async(
      nullptr, const_cast<char**>(argv), nullptr,
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr,
      nullptr, &mock, nullptr));
  // Ready once it answers a method of the service: it owns its name a moment before
  // its methods exist.
  auto has_service = [] {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // NO_AUTO_START keeps the bus from launching an installed notification service, so only one
    // that already runs can answer. No answer within 2000 ms counts as not ready, and pump_until
    // asks again.
    GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                              "org.freedesktop.Notifications", "GetServerInformation", nullptr, nullptr,
                                              G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr);
    if (r) g_variant_unref(r);
    g_object_unref(bus);
    return r != nullptr;
  };
  ASSERT_TRUE(pump_until(has_service, 15));

  EXPECT_EQ(js(std::string(kInvoke) + "('desktop_notify', {title: 'Space Run is ready', body: 'Your build finished.', "
                                      "path: '/studio/42?tab=files'});"),
            "true");
  // The signal must carry the id that the service gave out, not the notifier's own number, so the
  // second notification is translated here.
  const unsigned server_id = shell().notifier().server_id(2); // id 1 went to the refused one
  ASSERT_NE(server_id, 0u);
  // The service reports a click on the notification itself.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GVariantBuilder args;
  // The mock takes the signal's arguments as an array of variants. They must match the signature
  // "us" passed below: the id as uint32, then the action key as a string.
  g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
  g_variant_builder_add(&args, "v", g_variant_new_uint32(server_id));
  g_variant_builder_add(&args, "v", g_variant_new_string("default"));
  GError* error = nullptr;
  // The call takes over the floating variant, and the builder is used up with it, so neither is
  // released here.
  GVariant* r = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.DBus.Mock", "EmitSignal",
      g_variant_new("(sssav)", "org.freedesktop.Notifications", "ActionInvoked", "us", &args), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  EXPECT_NE(r, nullptr) << (error ? error->message : "");
  if (r) g_variant_unref(r);
  if (error) g_error_free(error);
  g_object_unref(bus);
  EXPECT_TRUE(pump_until([&] { return js("return window.__events.length;") == "1"; }, 10));
  EXPECT_EQ(js("return window.__events;"), R"(["/studio/42?tab=files"])");
  kill(mock, SIGTERM);
  waitpid(mock, nullptr, 0);
  g_spawn_close_pid(mock);
}

TEST_F(WindowFixture, ASecondLaunchHandsOverAndExits) {
  // A runtime folder inside the test's home keeps the claim apart from any instance the user has
  // running.
  const std::string runtime = home_ + "/run";
  std::filesystem::create_directories(runtime);
  desktop::SingleInstance first(runtime + "/korvel");
  // The claim must be held before the child starts, or the child could become the primary itself
  // and not exit.
  ASSERT_EQ(first.claim({{"korvel"}, "/"}), desktop::SingleInstance::Claim::Primary) << first.error();
  std::mutex m;
  std::vector<std::string> handed;
  App& app = shell().app();
  // The mutex guards handed, as the handler may run on a thread other than the test's.
  first.serve([&](desktop::Handover h) {
    desktop::focus_main(app);
    std::lock_guard l(m);
    handed = h.args;
  });

  const std::string bin = std::string(std::getenv("KORVEL_BIN_DIR") ? std::getenv("KORVEL_BIN_DIR") : ".") + "/korvel";
  pid_t child = fork();
  if (child == 0) {
    // Set in the child only, so that it looks for the primary in the same folder that first has
    // claimed.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    execl(bin.c_str(), bin.c_str(), "--from-test", "korvel://studio/7", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers copied from the test process,
    // and 127 then fails the status check below.
    _exit(127);
  }
  int status = -1;
  // WNOHANG makes waitpid return 0 while the child still runs, so the GTK loop keeps turning and
  // can serve the handover in the meantime.
  ASSERT_TRUE(pump_until([&] { return waitpid(child, &status, WNOHANG) == child; }, 20));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::lock_guard l(m);
  // The program's own path comes first, followed by the two arguments.
  ASSERT_EQ(handed.size(), 3u);
  EXPECT_EQ(handed[1], "--from-test");
  EXPECT_EQ(handed[2], "korvel://studio/7");
  first.stop();
}

TEST_F(WindowFixture, ScreenshotOfTheWindowIsWritten) {
  js("document.body.insertAdjacentHTML('beforeend', '<p>screenshot</p>'); return 0;");
  struct Shot {
    bool done = false;
    cairo_surface_t* surface = nullptr;
  } shot;
  // The callback is a plain C function pointer and cannot capture, so it gets the address of shot,
  // which has to stay alive until the callback has run.
  webkit_web_view_get_snapshot(
      view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<Shot*>(data);
        s->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(src), res, nullptr);
        s->done = true;
      },
      &shot);
  ASSERT_TRUE(pump_until([&] { return shot.done; }));
  // done is set on failure too, so a null surface is how a failed snapshot shows.
  ASSERT_NE(shot.surface, nullptr);
  const std::string file = artifacts_dir() + "/korvel-main-window.png";
  // Removes the picture of an earlier run, so the size check cannot pass on an old file.
  std::filesystem::remove(file);
  EXPECT_EQ(cairo_surface_write_to_png(shot.surface, file.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(shot.surface);
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
}
