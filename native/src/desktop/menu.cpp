/*
 * Defines the menu bar as data, translates its shortcuts and carries out clicks on the program's
 * own items. The prefix of an item's id picks the route: "fe:" ids become an event for the
 * interface, "view:" ids run a view action, and the "help:" ids listed in the handler open a link.
 * An id added to the table therefore needs a matching branch in handle_menu_event, or its click
 * does nothing.
 */
#include "desktop/menu.hpp"

#include "core/ascii.hpp"
#include "core/log.hpp"
#include "core/percent_encode.hpp"
#include "desktop/build_settings.hpp"
#include "desktop/shell.hpp"
#include "desktop/url_parts.hpp"
#include "desktop/view_actions.hpp"

#include <fmt/format.h>

namespace korvel::desktop {
namespace {

MenuItem own(std::string id, std::string label, std::string shortcut = {}) {
  return {MenuItem::Kind::Own, std::move(id), std::move(label), std::move(shortcut), {}};
}
MenuItem standard(StandardItem s) { return {MenuItem::Kind::Standard, {}, {}, {}, s}; }
MenuItem separator() { return {MenuItem::Kind::Separator, {}, {}, {}, {}}; }

// A text shorter than the prefix is simply unequal, since substr clamps the length.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Opens a link of a Help item; a link that does not parse is dropped silently.
void open_link(App& app, const std::string& link) {
  if (!parse_absolute_url(link).ok) return;
  open_externally(app, link);
}

} // namespace

const std::vector<Menu>& menu_bar() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid.
  static const std::vector<Menu> bar = {
      {"Korvel",
       {standard(StandardItem::About), own("fe:check-updates", "Check for Updates\u2026"), separator(),
        own("fe:settings", "Settings\u2026", "CmdOrCtrl+,"), separator(), standard(StandardItem::Quit)}},
      {"Edit",
       {standard(StandardItem::Undo), standard(StandardItem::Redo), separator(), standard(StandardItem::Cut),
        standard(StandardItem::Copy), standard(StandardItem::Paste), standard(StandardItem::SelectAll)}},
      {"View",
       {own("view:reload", "Reload", "CmdOrCtrl+R"), separator(), own("view:zoom_reset", "Actual Size", "CmdOrCtrl+0"),
        own("view:zoom_in", "Zoom In", "CmdOrCtrl+="), own("view:zoom_out", "Zoom Out", "CmdOrCtrl+-"), separator(),
        standard(StandardItem::Fullscreen)}},
      {"Window",
       {standard(StandardItem::Minimize), standard(StandardItem::Maximize), separator(),
        standard(StandardItem::CloseWindow)}},
      {"Help",
       {own("help:center", "Korvel Help"), own("help:discord", "Join the Discord"), separator(),
        own("help:report-bug", "Report a Bug\u2026")}},
  };
  return bar;
}

// Modifiers are peeled off from the left until no further "+" follows, and what remains is the
// key. "CmdOrCtrl+R" becomes "<Control>r" and "CmdOrCtrl+=" becomes "<Control>equal"; a longer key
// name passes through unchanged.
std::string accelerator_of(std::string_view shortcut) {
  if (shortcut.empty()) return {};
  std::string out;
  std::string_view rest = shortcut;
  for (;;) {
    // Searching from index 1 lets "CmdOrCtrl++" split into the modifier and the key "+", giving
    // "<Control>plus".
    auto plus = rest.find('+', 1); // a lone "+" key stays a key
    if (plus == std::string_view::npos) break;
    auto mod = rest.substr(0, plus);
    if (mod == "CmdOrCtrl" || mod == "Ctrl" || mod == "Control") out += "<Control>";
    else if (mod == "Shift") out += "<Shift>";
    else if (mod == "Alt") out += "<Alt>";
    rest = rest.substr(plus + 1);
  }
  static const std::pair<std::string_view, std::string_view> names[] = {
      {",", "comma"}, {"=", "equal"}, {"-", "minus"}, {"+", "plus"}, {".", "period"}, {"/", "slash"}};
  for (auto [key, name] : names)
    if (rest == key) return out + std::string(name);
  if (rest.size() == 1) return out + ascii_lower(rest[0]);
  return out + std::string(rest);
}

std::string bug_report_mailto(std::string_view version) {
  const std::string subject = fmt::format("Bug report (Korvel desktop {})", version);
  const std::string body = fmt::format("What happened?\n\n\nWhat did you expect?\n\n\n---\nApp: {}\nOS: {} {}\n",
                                       version, kBuildOs, kBuildArch);
  // Subject and body are encoded separately, because their spaces, line breaks and punctuation
  // would otherwise break the link's query.
  return fmt::format("mailto:{}?subject={}&body={}", kSupportEmail, percent_encode(subject), percent_encode(body));
}

void handle_menu_event(App& app, std::string_view id, std::string_view version) {
  if (starts_with(id, "fe:")) {
    // The window comes forward before the event goes out. For "fe:settings" the payload's action
    // is "settings".
    focus_main(app);
    boost::json::object payload;
    payload["action"] = id.substr(3);
    app.emit(kMenuEvent, payload);
  } else if (starts_with(id, "view:")) {
    auto action = id.substr(5);
    // A failed view action is logged here and does not propagate to the caller.
    try {
      run_view_action(app, action);
    } catch (const std::exception& e) {
      log::get("korvel::desktop")->warn("[desktop] view action {} failed: {}", action, e.what());
    }
  } else if (id == "help:center") {
    open_link(app, std::string(kHelpUrl));
  } else if (id == "help:discord") {
    open_link(app, std::string(kCommunityUrl));
  } else if (id == "help:report-bug") {
    open_link(app, bug_report_mailto(version));
  }
}

} // namespace korvel::desktop
