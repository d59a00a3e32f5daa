// What the desktop window does for a game being played: a fullscreen request fills the
// screen without the menu bar, and closing the window unloads the page first so its
// last records (sent on pagehide) leave.
#include "window_fixture.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>

using namespace korvel;
using test::WindowFixture;

TEST_F(WindowFixture, AFullscreenRequestFillsTheWindowWithoutTheMenuBar) {
  auto window = shell().main_window();
  GtkWidget* box = gtk_bin_get_child(GTK_BIN(window->gtk_window()));
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  GtkWidget* menu_bar = GTK_WIDGET(children->data);
  g_list_free(children);
  ASSERT_TRUE(gtk_widget_get_visible(menu_bar));

  EXPECT_EQ(js("await document.body.requestFullscreen(); return !!document.fullscreenElement;"), "true");
  ASSERT_TRUE(pump_until([&] { return window->is_fullscreen(); }, 10));
  EXPECT_FALSE(gtk_widget_get_visible(menu_bar));
  // Without a window manager on the test display the window never confirms the change:
  // give the view's transition its time-out before the window goes.
  pump_until([] { return false; }, 12);
}

TEST_F(WindowFixture, ClosingTheWindowRunsThePagehideHandlersFirst) {
  const std::string bye = remote_->url("/bye");
  ASSERT_EQ(js("addEventListener('pagehide', () => navigator.sendBeacon('" + bye + "', 'last heartbeat')); return 1;"),
            "1");
  auto window = shell().main_window();
  gtk_window_close(window->gtk_window());
  ASSERT_TRUE(pump_until([&] { return window->closed(); }, 10));
  const auto sent = [&] {
    const auto r = remote_->requests();
    return std::count(r.begin(), r.end(), std::string("POST /bye"));
  };
  ASSERT_TRUE(pump_until([&] { return sent() > 0; }, 5)) << "the pagehide beacon reached the server";
  EXPECT_EQ(sent(), 1);
}
