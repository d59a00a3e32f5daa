// The real embedded web application in the main window, end to end: it knows it runs
// inside the desktop program, asks the native side for a view action through its own
// code, and acts on a native menu event.
#include "window_fixture.hpp"

#include "desktop/app_url.hpp"
#include "gtk/app_server.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

using korvel::test::WindowFixture;

namespace {

// Runs before the application's scripts, from the test only: records policy refusals
// and the addresses the application's router pushes.
constexpr const char* kObserver = R"JS(
window.__violations = [];
document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI + ' ' + e.sourceFile + ':' + e.lineNumber + ' ' + (e.sample || '')));
window.__pushed = [];
const push = history.pushState.bind(history);
history.pushState = (state, title, url) => { window.__pushed.push(String(url)); return push(state, title, url); };
)JS";

// The application binds the view shortcuts itself only in the Windows build of the
// program (elsewhere the native menu carries them), so the view reports Windows.
constexpr const char* kWindowsAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15";

struct DesktopPage : WindowFixture {
  korvel::gtk::SchemeServer server() override { return korvel::gtk::embedded_app_server(); }

  // Reloads the application with the observer and the Windows agent in place, and waits
  // until its first page has rendered.
  bool reload_observed() {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view());
    WebKitUserScript* observer = webkit_user_script_new(kObserver, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, observer);
    webkit_user_script_unref(observer);
    webkit_settings_set_user_agent(webkit_web_view_get_settings(view()), kWindowsAgent);
    js("window.__stale = true; return 0;");
    webkit_web_view_reload(view());
    return pump_until(
        [&] {
          return js("return window.__stale === undefined && document.readyState === 'complete' && "
                    "location.pathname === '/login' && !!document.querySelector('#root form');") == "true";
        },
        60);
  }
};

} // namespace

TEST_F(DesktopPage, TheApplicationCallsAViewActionAndFollowsTheMenu) {
  ASSERT_TRUE(reload_observed()) << js("return location.href + ' ' + document.body.innerText.slice(0, 200);");
  // The entry page and the application module both see the desktop program.
  EXPECT_EQ(js("return [window.__KORVEL_DESKTOP__, document.documentElement.classList.contains('korvel-desktop'), "
               "navigator.userAgent.includes('Windows')];"),
            "[true,true,true]");
  // Every module of the split bundle loaded under the served policy.
  EXPECT_EQ(js("return window.__violations;"), "[]");

  // Ctrl+= goes to the application's own shortcut listener (nothing native sees a key
  // made by the page), which calls desktop_view_action; the native zoom moves one step.
  ASSERT_EQ(webkit_web_view_get_zoom_level(view()), 1.0);
  js("window.dispatchEvent(new KeyboardEvent('keydown', {key: '=', ctrlKey: true, cancelable: true})); return 0;");
  EXPECT_TRUE(pump_until([&] { return webkit_web_view_get_zoom_level(view()) == 1.1; }, 10))
      << "zoom " << webkit_web_view_get_zoom_level(view());

  // "Settings…" in the native menu sends "desktop://menu"; the application's listener
  // navigates to /settings, whose guard sends a signed-out visitor back to sign in.
  GActionGroup* menu = gtk_widget_get_action_group(GTK_WIDGET(shell().main_window()->gtk_window()), "menu");
  ASSERT_NE(menu, nullptr);
  g_action_group_activate_action(menu, "fe-settings", nullptr);
  EXPECT_TRUE(pump_until([&] { return js("return window.__pushed;") == R"(["/settings"])"; }, 10))
      << js("return window.__pushed;");
  EXPECT_TRUE(pump_until([&] { return js("return location.pathname;") == R"("/login")"; }, 10));
}
