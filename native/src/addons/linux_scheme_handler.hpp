#pragma once
// Registering the program as the handler of its URL schemes the way Linux desktops
// expect: a desktop entry in the user's applications folder whose MimeType lists
// x-scheme-handler/<scheme>, made the default for those types in the user's
// mimeapps.list. Browsers and xdg-open then start `<exe> <url>`.
#include <string>
#include <string_view>
#include <vector>

namespace korvel::addons {

struct SchemeHandlerEntry {
  std::string desktop_id; // "ai.korvel.studio.desktop"
  std::string name;       // "Korvel"
  std::string exe;        // absolute path of the program
  std::vector<std::string> schemes;
};

// The desktop entry's text. The program path is quoted for the Exec key, so any
// character in it reaches the program as part of its path.
std::string linux_desktop_entry(const SchemeHandlerEntry& entry);

// `mimeapps` (a mimeapps.list, possibly empty) with x-scheme-handler/<scheme> set to
// `desktop_id` in [Default Applications]; every other line is kept.
std::string linux_mimeapps_with_handler(std::string_view mimeapps, const std::vector<std::string>& schemes,
                                        std::string_view desktop_id);

// Writes both files when they differ from what is there (data_dir: ~/.local/share,
// config_dir: ~/.config). Answers true when anything changed. Throws korvel::Error.
bool install_linux_scheme_handler(const std::string& data_dir, const std::string& config_dir,
                                  const SchemeHandlerEntry& entry);

} // namespace korvel::addons
