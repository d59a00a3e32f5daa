#pragma once
// The application context: everything about the program fixed at build time — its
// identity and versions, the main window entry, the security policy, the add-on
// settings (deep links, updater), the capability grants of the main window and the
// embedded web assets. The build turns native/config/ into it; nothing is read from
// disk or the environment at run time.
#include "main/asset_table.hpp"

#include <boost/json/object.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::main {

struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::string pre, build;
  static SemVer parse(std::string_view text); // throws std::invalid_argument
  std::string text() const;
};

// The configuration's window entry, in the framework's window-configuration terms.
struct WindowConfig {
  std::string label;  // "main"
  bool create = true; // false: the shell creates it in its setup step
  std::string url;    // "index.html", served from the embedded assets
  std::string title;
  double width = 800, height = 600;
  double min_width = 0, min_height = 0;
  bool drag_drop_enabled = true;
  bool hidden_title = false;
  bool use_https_scheme = false;
  std::array<uint8_t, 4> background_color{255, 255, 255, 255}; // RGBA
};

struct Config {
  std::string product_name;   // "Korvel"
  std::string version;        // "1.1.338": what the version query answers
  std::string identifier;     // "ai.korvel.studio"
  std::string native_version; // "1.0.2": the native program's own (crash-report release)
  std::string app_scheme;     // the URI scheme the shell serves the assets under
  std::vector<WindowConfig> windows;
  std::string csp;           // the one content security policy, as its header text
  std::string dev_url;       // development builds only
  std::string frontend_dist; // "../dist", relative to native/
  std::vector<std::string> bundle_icons;
  boost::json::object plugins; // add-on name -> settings ("deep-link", "updater")
};

struct PackageInfo {
  std::string name; // "Korvel"
  SemVer version;   // parsed from the configuration's version
  std::string authors;
  std::string description;
  std::string native_name; // "korvel"
};

// One grant of a command to pages: only local pages of the listed windows.
struct Grant {
  bool local = true;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
};

struct AppContext {
  Config config;
  PackageInfo package;
  // "plugin:<group>|<command>" -> its grants. A key absent here is refused.
  std::map<std::string, std::vector<Grant>> grants;
  std::vector<std::string> permission_manifests;
  std::string update_target;            // "linux"
  std::string update_arch;              // "x86_64"
  std::string_view default_window_icon; // 32 x 32 RGBA, 4096 bytes
  const AssetTable* assets = nullptr;

  // The first window entry labelled "main".
  const WindowConfig& main_window() const;
  // The updater's endpoint templates, in the order they are tried.
  std::vector<std::string> update_endpoints() const;
  // The endpoints with {{target}}, {{arch}} and {{current_version}} filled in.
  std::vector<std::string> update_urls() const;
  std::string updater_pubkey() const;
  std::vector<std::string> deep_link_schemes() const;
  // True when a local page of window `window` may call `command_key`.
  bool allows(std::string_view command_key, std::string_view window, bool local_page) const;
};

// The context generator: builds the whole context from the embedded build output.
// Throws when the embedded configuration cannot be read (a build fault).
AppContext inner();

// The process's one context, built on first use by `inner` through start-up's
// `build_on_context_thread` (an 8 MiB stack). A failure to start that thread ends the
// process with "unable to create thread with 8MiB stack"; a failure inside `inner`
// writes one line to standard error and exits with status 101.
const AppContext& app_context();

} // namespace korvel::main
