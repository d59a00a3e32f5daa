/*
 * Turns the menu description from the desktop layer into a GTK menu bar, with one action per item
 * and key bindings for some of them. build_menu_bar registers the actions on the window under the
 * prefix "menu", and the menu entries refer to them by that name. A click reaches on_activate
 * through the action and a key press reaches it through on_accel; from there own items go to the
 * shared menu handler and standard ones to run_standard. The context they all use belongs to the
 * window, and each item's data belongs to its action's signal handler.
 */
#include "gtk/menu_bar.hpp"

#include "desktop/build_settings.hpp"
#include "desktop/menu.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace korvel::gtk {
namespace {

using desktop::MenuItem;
using desktop::StandardItem;

// Lives as long as the window it is attached to. The window and view pointers are borrowed, while
// the version is a copy.
struct MenuContext {
  App& app;
  GtkWindow* window;
  WebKitWebView* view;
  std::string version;
};

// Action names: own items by their id with ':' made '-', standard items by role.
std::string action_name(const MenuItem& item) {
  if (item.kind == MenuItem::Kind::Own) {
    std::string n = item.id;
    for (char& c : n)
      if (c == ':' || c == '_') c = '-';
    return n;
  }
  switch (item.standard) {
    case StandardItem::About: return "about";
    case StandardItem::Quit: return "quit";
    case StandardItem::Undo: return "undo";
    case StandardItem::Redo: return "redo";
    case StandardItem::Cut: return "cut";
    case StandardItem::Copy: return "copy";
    case StandardItem::Paste: return "paste";
    case StandardItem::SelectAll: return "select-all";
    case StandardItem::Fullscreen: return "fullscreen";
    case StandardItem::Minimize: return "minimize";
    case StandardItem::Maximize: return "maximize";
    case StandardItem::CloseWindow: return "close";
  }
  return "none";
}

struct Standard {
  const char* label;
  const char* accel; // shown, and bound only where marked below
  bool bind;         // editing keys stay with the web view: shown but not bound
};

Standard standard_of(StandardItem s) {
  switch (s) {
    case StandardItem::About: return {"About Korvel", "", false};
    case StandardItem::Quit: return {"Quit Korvel", "<Control>q", true};
    case StandardItem::Undo: return {"Undo", "<Control>z", false};
    case StandardItem::Redo: return {"Redo", "<Control><Shift>z", false};
    case StandardItem::Cut: return {"Cut", "<Control>x", false};
    case StandardItem::Copy: return {"Copy", "<Control>c", false};
    case StandardItem::Paste: return {"Paste", "<Control>v", false};
    case StandardItem::SelectAll: return {"Select All", "<Control>a", false};
    case StandardItem::Fullscreen: return {"Toggle Full Screen", "F11", true};
    case StandardItem::Minimize: return {"Minimize", "", false};
    case StandardItem::Maximize: return {"Maximize", "", false};
    case StandardItem::CloseWindow: return {"Close Window", "<Control>w", true};
  }
  return {"", "", false};
}

void show_about(MenuContext* c) {
  const std::string site(desktop::kSiteUrl), label(desktop::kSiteLabel), copyright(desktop::kCopyright);
  gtk_show_about_dialog(c->window, "program-name", "Korvel", "version", c->version.c_str(), "copyright",
                        copyright.c_str(), "website", site.c_str(), "website-label", label.c_str(), nullptr);
}

void run_standard(MenuContext* c, StandardItem s) {
  switch (s) {
    case StandardItem::About: show_about(c); break;
    case StandardItem::Quit:
    // This sends the window a delete-event as the title bar's button does, so the geometry is
    // saved and the page unloaded before the window goes.
    case StandardItem::CloseWindow: gtk_window_close(c->window); break;
    case StandardItem::Undo: webkit_web_view_execute_editing_command(c->view, WEBKIT_EDITING_COMMAND_UNDO); break;
    case StandardItem::Redo: webkit_web_view_execute_editing_command(c->view, WEBKIT_EDITING_COMMAND_REDO); break;
    case StandardItem::Cut: webkit_web_view_execute_editing_command(c->view, WEBKIT_EDITING_COMMAND_CUT); break;
    case StandardItem::Copy: webkit_web_view_execute_editing_command(c->view, WEBKIT_EDITING_COMMAND_COPY); break;
    case StandardItem::Paste: webkit_web_view_execute_editing_command(c->view, WEBKIT_EDITING_COMMAND_PASTE); break;
    case StandardItem::SelectAll:
      webkit_web_view_execute_editing_command(c->view, WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case StandardItem::Fullscreen: {
      // The state is read from the GDK window, which is null until the widget is realized; that
      // case counts as not full-screen.
      GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(c->window));
      bool on = w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_FULLSCREEN);
      if (on) gtk_window_unfullscreen(c->window);
      else gtk_window_fullscreen(c->window);
      break;
    }
    case StandardItem::Minimize: gtk_window_iconify(c->window); break;
    case StandardItem::Maximize:
      if (gtk_window_is_maximized(c->window)) gtk_window_unmaximize(c->window);
      else gtk_window_maximize(c->window);
      break;
  }
}

// One per menu item, holding its own copy of the item, so it does not depend on the list the menu
// was built from.
struct ActionData {
  MenuContext* context;
  MenuItem item;
};

void on_activate(GSimpleAction*, GVariant*, gpointer data) {
  auto* d = static_cast<ActionData*>(data);
  if (d->item.kind == MenuItem::Kind::Own) desktop::handle_menu_event(d->context->app, d->item.id, d->context->version);
  else run_standard(d->context, d->item.standard);
}

gboolean on_accel(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
  // The action and parameter can be null because on_activate uses only its data. TRUE below marks
  // the key as handled, so it goes no further.
  on_activate(nullptr, nullptr, data);
  return TRUE;
}

} // namespace

GtkWidget* build_menu_bar(App& app, GtkWindow* window, WebKitWebView* view, const std::string& app_version) {
  auto* context = new MenuContext{app, window, view, app_version};
  // The window frees the context when it is finalized or when another value is stored under this
  // key.
  g_object_set_data_full(G_OBJECT(window), "korvel-menu", context,
                         [](gpointer p) { delete static_cast<MenuContext*>(p); });
  GSimpleActionGroup* actions = g_simple_action_group_new();
  GtkAccelGroup* accels = gtk_accel_group_new();
  GMenu* bar = g_menu_new();

  for (const auto& menu : desktop::menu_bar()) {
    GMenu* submenu = g_menu_new();
    GMenu* section = g_menu_new();
    // Ends the current section and starts an empty one. Empty sections are dropped: for the items
    // A, separator, separator, B the second separator finds nothing to add, and the menu gets the
    // two sections [A] and [B].
    auto close_section = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
        g_menu_append_section(submenu, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
      section = g_menu_new();
    };
    for (const auto& item : menu.items) {
      if (item.kind == MenuItem::Kind::Separator) {
        close_section();
        continue;
      }
      const std::string name = action_name(item);
      std::string label = item.label, accel = desktop::accelerator_of(item.shortcut);
      bool bind = !accel.empty();
      // For a standard item the label, shortcut and binding all come from standard_of, replacing
      // what the item itself carries.
      if (item.kind == MenuItem::Kind::Standard) {
        auto s = standard_of(item.standard);
        label = s.label;
        accel = s.accel;
        bind = s.bind;
      }
      auto* data = new ActionData{context, item};
      GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
      // The handler owns the data and deletes it when it is disconnected or the action is
      // destroyed.
      g_signal_connect_data(
          action, "activate", G_CALLBACK(on_activate), data,
          [](gpointer p, GClosure*) { delete static_cast<ActionData*>(p); }, GConnectFlags(0));
      g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
      g_object_unref(action);

      GMenuItem* mi = g_menu_item_new(label.c_str(), ("menu." + name).c_str());
      // This only displays the shortcut beside the label; the key itself is bound further down.
      if (!accel.empty()) g_menu_item_set_attribute(mi, "accel", "s", accel.c_str());
      g_menu_append_item(section, mi);
      g_object_unref(mi);

      guint key = 0;
      GdkModifierType mods{};
      if (bind && !accel.empty()) gtk_accelerator_parse(accel.c_str(), &key, &mods);
      // The key stays 0 when the item is not to be bound or its shortcut cannot be parsed. Quit
      // yields the key q with Control and is connected, while Copy shows Ctrl+C but leaves the key
      // to the page.
      if (key)
        gtk_accel_group_connect(accels, key, mods, GTK_ACCEL_VISIBLE,
                                g_cclosure_new(G_CALLBACK(on_accel), data, nullptr));
    }
    // Adds the items after the last separator. The lambda then leaves a fresh empty section
    // behind, which is released on the next line.
    close_section();
    g_object_unref(section);
    g_menu_append_submenu(bar, menu.label.c_str(), G_MENU_MODEL(submenu));
    g_object_unref(submenu);
  }

  // The group name must match the "menu." prefix given to the entries above, or GTK would find no
  // action for them and show them disabled.
  gtk_widget_insert_action_group(GTK_WIDGET(window), "menu", G_ACTION_GROUP(actions));
  gtk_window_add_accel_group(window, accels);
  // The window now holds its own references to the actions and the accelerators, so the local ones
  // can go.
  g_object_unref(actions);
  g_object_unref(accels);
  GtkWidget* widget = gtk_menu_bar_new_from_model(G_MENU_MODEL(bar));
  g_object_unref(bar);
  // The new widget has a floating reference, which the container it is packed into takes over.
  return widget;
}

} // namespace korvel::gtk
