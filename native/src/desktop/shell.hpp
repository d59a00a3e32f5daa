#pragma once
// Operations the parts of the application shell share: bringing the main window
// forward, opening a URL in the user's default application, and asking the page to
// show one of its own paths.
#include <boost/asio/awaitable.hpp>
#include "core/app.hpp"

#include <string>
#include <string_view>

namespace korvel::desktop {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kOpenPathEvent = "desktop://open-path";
inline constexpr std::string_view kMenuEvent = "desktop://menu";

// Unminimises, shows and focuses the main window; each failure is ignored and does
// not stop the next request. Nothing happens without a main window.
void focus_main(App& app);

// Opens `url` with the system's default handler; a failure is only logged.
void open_externally(App& app, const std::string& url);

// Opens an already checked external URL with the opener port, on the blocking pool
// (the system's handler may take its time); throws when no opener is available.
boost::asio::awaitable<void> open_checked_url(App& app, std::string url);

// Sends "desktop://open-path" {path} to the page.
void emit_open_path(App& app, const std::string& path);

// A URL the page may open outside the program: an absolute http, https, mailto or
// tel URL in its normalised form. Throws korvel::Error with "invalid url: {}" or
// "scheme '{}' is not allowed".
std::string parse_external_url(std::string_view text);

} // namespace korvel::desktop
