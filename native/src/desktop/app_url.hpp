#pragma once
// Where the embedded web interface lives. The page is served over a URI scheme of
// our own (not the deep-link scheme "korvel"), under one fixed host; the policies
// treat that scheme, or http/https with the same host, as the app's own address.
#include <string>
#include <string_view>

namespace korvel::desktop {

inline constexpr std::string_view kAppScheme = "korvel-app";
inline constexpr std::string_view kAppHost = "korvel.internal";
inline constexpr std::string_view kAppOrigin = "korvel-app://korvel.internal";
// The address the main window opens: the configuration's entry page.
inline constexpr std::string_view kAppEntryUrl = "korvel-app://korvel.internal/index.html";

// True for a URL of the embedded interface: the app scheme, or http/https on the app
// host. Unparsable text is not an app URL.
bool is_app_url(std::string_view url);

} // namespace korvel::desktop
