// The folder picker in the real window: the page asks for a folder, the dialog opens
// on the GTK thread over the main window, and what the user does with it comes back
// to the page. Without a desktop portal the native chooser is a GTK dialog of this
// process, which the test finds among the toplevels and answers as a user would.
#include "window_fixture.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace korvel;
using test::WindowFixture;

namespace {

GtkWidget* visible_chooser() {
  GtkWidget* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    auto* w = GTK_WIDGET(l->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(w) && gtk_widget_get_visible(w)) found = w;
  }
  g_list_free(all);
  return found;
}

std::string current_folder(GtkWidget* dialog) {
  char* f = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
  std::string out = f ? f : "";
  g_free(f);
  return out;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

} // namespace

TEST_F(WindowFixture, FolderPickerAnswersThePageWithWhatTheUserChose) {
  unsetenv("GTK_USE_PORTAL"); // the in-process dialog, not a portal's
  const std::string chosen = home_ + "/Projects/Space Run";
  std::filesystem::create_directories(chosen);

  struct Case {
    const char* what;
    int response;
    std::string want; // JSON of the page's answer
  };
  const Case cases[] = {
      {"select", GTK_RESPONSE_ACCEPT, "\"" + chosen + "\""},
      {"cancel", GTK_RESPONSE_CANCEL, "null"},
      {"close the dialog", GTK_RESPONSE_DELETE_EVENT, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    js("window.__picked = 'pending';"
       "window.__KORVEL_INTERNALS__.invoke('pick_workspace_folder', {})"
       "  .then((v) => { window.__picked = v; }, (e) => { window.__picked = 'rejected: ' + e; });"
       "return 0;");
    ASSERT_TRUE(pump_until([] { return visible_chooser() != nullptr; }, 20));
    GtkWidget* dialog = visible_chooser();
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), shell().main_window()->gtk_window());
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    EXPECT_EQ(js("return window.__picked;"), "\"pending\"") << "the page waits while the dialog is open";

    // It opens in the Documents folder; the user goes elsewhere (the chooser moves
    // there once it has read the folder).
    EXPECT_TRUE(pump_until([&] { return current_folder(dialog) == home_ + "/Documents"; }, 10))
        << current_folder(dialog);
    if (c.response == GTK_RESPONSE_ACCEPT) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), chosen.c_str());
      ASSERT_TRUE(pump_until([&] { return current_folder(dialog) == chosen; }, 10)) << current_folder(dialog);
    }
    gtk_dialog_response(GTK_DIALOG(dialog), c.response);
    ASSERT_TRUE(pump_until([&] { return js("return window.__picked;") != "\"pending\""; }, 20));
    EXPECT_EQ(js("return window.__picked;"), c.want);
    EXPECT_TRUE(pump_until([] { return visible_chooser() == nullptr; }, 5)) << "the dialog goes away";
  }

  // The chosen folder is now one the page may make the workspace root.
  EXPECT_EQ(
      js("return await window.__KORVEL_INTERNALS__.invoke('set_workspace_root', {path: " + quoted(chosen) + "});"),
      "null");
  EXPECT_EQ(js("return await window.__KORVEL_INTERNALS__.invoke('get_workspace_root', {});"), "\"" + chosen + "\"");
}
