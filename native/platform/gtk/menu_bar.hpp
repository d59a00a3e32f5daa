#pragma once
// The menu bar from the core's menu data: a GMenuModel shown as a GtkMenuBar, with
// window-scoped actions and accelerators.
#include "core/app.hpp"

#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace korvel::gtk {

// Builds the bar for `window`; own items go to desktop::handle_menu_event, standard
// items act on the window and the web view directly.
GtkWidget* build_menu_bar(App& app, GtkWindow* window, WebKitWebView* view, const std::string& app_version);

} // namespace korvel::gtk
