#pragma once
// The menu bar as data, and the routing of a click on one of the program's own items.
// The window backend turns the data into its toolkit's menu; standard items act
// through the toolkit and never reach handle_menu_event.
#include "core/app.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace korvel::desktop {

enum class StandardItem {
  About,
  Quit,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Fullscreen,
  Minimize,
  Maximize,
  CloseWindow
};

struct MenuItem {
  enum class Kind { Own, Standard, Separator } kind = Kind::Own;
  std::string id;       // own items: "fe:...", "view:..." or "help:..."
  std::string label;    // own items
  std::string shortcut; // "CmdOrCtrl+R" form; empty for none
  StandardItem standard = StandardItem::About;
};

struct Menu {
  std::string label;
  std::vector<MenuItem> items;
};

// The five menus, left to right. Editing items carry no shortcut of ours: the web view
// keeps Ctrl+Z/C/V/X/A (and its text fields' other keys) for itself.
const std::vector<Menu>& menu_bar();

// "CmdOrCtrl+," -> "<Control>comma" (the toolkit's accelerator syntax); "" for "".
std::string accelerator_of(std::string_view shortcut);

// The pre-filled bug-report mail link for application version `version`.
std::string bug_report_mailto(std::string_view version);

// Routes a click on an own item (or its shortcut). `version` is the application
// version that the bug-report mail names.
void handle_menu_event(App& app, std::string_view id, std::string_view version);

} // namespace korvel::desktop
