#pragma once
// The main web view's decisions, as pure functions of the URL (and, for downloads,
// the folders involved) so they can be checked without a window.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::desktop {

enum class NavigationDecision { Allow, OpenExternally, Block };
enum class NewWindowDecision { OpenExternally, RouteInApp, Drop };

// http, https, mailto and tel; every other scheme (the empty one too) is not external.
bool is_external_scheme(std::string_view url);

NavigationDecision navigation_policy(std::string_view url);
// App addresses of game and studio pages open in the app; http(s) addresses in the
// system browser; everything else (mail, phone, scripts) is dropped.
NewWindowDecision new_window_policy(std::string_view url);

// The in-app path of an app URL: path, then "?query" and "#fragment" when present
// (even empty), percent-encoded as the URL parser writes them.
std::string app_path_of(std::string_view url);

// What a request for media devices asks for.
struct MediaRequest {
  bool audio = false;
  bool video = false;
  bool display = false;
};

// Whether to grant a media request of the page at `page_url`: the microphone alone, for
// the embedded interface only (its voice input). Cameras and screen capture are never
// granted, and no other page gets the microphone. Frames of other origins (games) are
// refused by the engine itself, since the app never delegates the microphone to them.
bool media_request_allowed(std::string_view page_url, const MediaRequest& request);

// Whether the web view may save a download at `destination`: an absolute path with
// no ".." component that lies inside `downloads` (component-wise) when a Downloads
// folder is known.
bool download_allowed(std::string_view destination, const std::optional<std::string>& downloads);

// A safe file name from the name a download suggests: only its last component, no
// control characters, never "", "." or ".."; "download" when nothing usable is left.
std::string sanitize_download_name(std::string_view suggested);

// The path a download is saved to inside `downloads_dir`: the sanitised name, or
// "name (2).ext", "name (3).ext", ... when a file of that name exists already, so an
// existing file is never overwritten.
std::string download_destination(const std::string& downloads_dir, std::string_view suggested,
                                 const std::function<bool(const std::string&)>& exists);

} // namespace korvel::desktop
