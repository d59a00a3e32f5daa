#pragma once
// The main window's first address when a launch link names one of the app's pages:
// the window then loads that page at once, instead of the entry page asking for the
// launch links over the bridge and only then loading the page's code and data.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::desktop {

// The app URL of the page that the first of `links` (links of the app's schemes) opens,
// or nothing: for a sign-in or "open" link, a query or fragment, a page the app does not
// know, or a segment with anything but letters, digits, "-" and "_". The URL is built
// from the checked segments, so a link cannot choose another origin, a dot segment or
// an encoded slash; the entry page routes every other link as before.
std::optional<std::string> launch_page_url(const std::vector<std::string>& links);

} // namespace korvel::desktop
