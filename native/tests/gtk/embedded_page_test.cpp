// The main window on the real embedded web bundle, served under the configured policy.
#include "window_fixture.hpp"

#include "gtk/app_server.hpp"

#include <webkit2/webkit2.h>

using korvel::test::WindowFixture;

namespace {
struct EmbeddedPage : WindowFixture {
  korvel::gtk::SchemeServer server() override { return korvel::gtk::embedded_app_server(); }
};
} // namespace

TEST_F(EmbeddedPage, EntryPageLoadsUnderThePolicyAndTheBridgeWorks) {
  const std::string csp = js("const r = await fetch('/index.html'); return r.headers.get('content-security-policy');");
  EXPECT_NE(csp.find("script-src 'self' 'unsafe-inline' 'unsafe-eval' https: korvel-app:"), std::string::npos) << csp;
  // An app route answers the entry page.
  EXPECT_EQ(js("const r = await fetch('/studio/42?tab=files'); return r.headers.get('content-type');"),
            R"("text/html")");
  // The injected bridge runs under the page's policy (it is not a page script).
  EXPECT_EQ(js("return await window.__KORVEL_INTERNALS__.invoke('desktop_view_action', {action: 'zoom_reset'});"),
            "null");
}
