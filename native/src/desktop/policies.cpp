/*
 * Decides from text alone what the web view may do: where a page may navigate, what becomes of a
 * new window, who gets the microphone and where a download is written. The functions keep no
 * state. Those that judge a scheme or path go through url_parts() first, and a URL that does not
 * parse gets the restrictive answer. For downloads, download_destination() cleans the suggested
 * name and then looks for a free path, with the disk consulted only through the caller's callback,
 * while download_allowed() judges a finished path.
 */
#include "desktop/policies.hpp"

#include "desktop/app_url.hpp"
#include "desktop/url_parts.hpp"

#include <array>
#include <filesystem>
#include <vector>

namespace korvel::desktop {
namespace {

// substr() clamps the length, so an `s` shorter than the prefix compares unequal instead of
// reading past its end.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Splits an absolute path into its components; empty and "." components are skipped.
std::vector<std::string_view> components(std::string_view path) {
  // The views point into `path`, so the caller's string must outlive the result. "/home/u//dl/"
  // gives "home", "u", "dl".
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    auto c = path.substr(i, j - i);
    if (!c.empty() && c != ".") out.push_back(c);
    i = j + 1;
  }
  return out;
}

} // namespace

bool is_external_scheme(std::string_view url) {
  auto p = url_parts(url);
  if (!p) return false;
  return p->scheme == "http" || p->scheme == "https" || p->scheme == "mailto" || p->scheme == "tel";
}

// Web addresses stay in the view here, whereas new_window_policy() sends them to the system
// browser. Mail and phone links leave the program from a navigation but are dropped as new
// windows.
NavigationDecision navigation_policy(std::string_view url) {
  auto p = url_parts(url);
  if (!p) return NavigationDecision::Block;
  static constexpr std::array<std::string_view, 7> allowed = {"http", "https", "about", "blob", "data", "ipc", "asset"};
  for (auto s : allowed)
    if (p->scheme == s) return NavigationDecision::Allow;
  if (p->scheme == kAppScheme) return NavigationDecision::Allow;
  if (p->scheme == "mailto" || p->scheme == "tel") return NavigationDecision::OpenExternally;
  return NavigationDecision::Block;
}

NewWindowDecision new_window_policy(std::string_view url) {
  if (!is_app_url(url)) {
    // New windows come from the page or from a game in one of its frames: only web
    // addresses go to the system browser; a game never starts a mail or phone client.
    auto p = url_parts(url);
    const bool web = p && (p->scheme == "http" || p->scheme == "https");
    return web ? NewWindowDecision::OpenExternally : NewWindowDecision::Drop;
  }
  const auto parts = url_parts(url); // kept alive: the views below point into it
  if (!parts) return NewWindowDecision::Drop;
  std::string_view path = parts->path;
  std::string_view rest = path;
  // A language prefix is cut so that its closing slash stays and the route prefixes below still
  // match: "/ru/play/x" becomes "/play/x", and "/pt-BR/g/1" becomes "/g/1".
  if (path.size() >= 4 && (starts_with(path, "/ru/") || starts_with(path, "/zh/") || starts_with(path, "/ja/") ||
                           starts_with(path, "/ko/")))
    rest = path.substr(3);
  else if (path.size() >= 7 && starts_with(path, "/pt-BR/")) rest = path.substr(6);
  // Matches two dots in any position, so "/play/a..b" is dropped as well as "/play/../x".
  if (rest.find("..") != std::string_view::npos) return NewWindowDecision::Drop;
  // The size test demands something after the prefix: "/play/" alone is dropped, "/play/x" is
  // routed.
  for (std::string_view prefix : {"/play/", "/game/", "/g/", "/studio/"})
    if (starts_with(rest, prefix) && rest.size() > prefix.size()) return NewWindowDecision::RouteInApp;
  return NewWindowDecision::Drop;
}

// A request that asks for audio together with video or display is refused as a whole, not reduced
// to its audio part.
bool media_request_allowed(std::string_view page_url, const MediaRequest& request) {
  return request.audio && !request.video && !request.display && is_app_url(page_url);
}

std::string app_path_of(std::string_view url) {
  auto p = url_parts(url);
  if (!p) return {};
  // Only http(s) URLs get a "/" for a missing path, so another URL without path, query or fragment
  // gives an empty string, just as an unparsable one does.
  std::string out = p->path;
  if (p->query) out += "?" + *p->query;
  if (p->fragment) out += "#" + *p->fragment;
  return out;
}

// Compares whole components, not characters: with the folder "/home/u/Downloads", the destination
// "/home/u/Downloads2/a" is refused although the text begins the same.
bool download_allowed(std::string_view destination, const std::optional<std::string>& downloads) {
  if (destination.empty() || destination[0] != '/') return false;
  auto dest = components(destination);
  for (auto c : dest)
    if (c == "..") return false;
  if (!downloads) return true;
  auto folder = components(*downloads);
  // std::equal below reads as many elements of `dest` as `folder` has, so a shorter `dest` must be
  // turned away first.
  if (folder.size() > dest.size()) return false;
  return std::equal(folder.begin(), folder.end(), dest.begin());
}

std::string sanitize_download_name(std::string_view suggested) {
  // Only the last component counts: a name like "../../.bashrc" or "a\\b" cannot
  // leave the Downloads folder.
  auto cut = suggested.find_last_of("/\\");
  if (cut != std::string_view::npos) suggested = suggested.substr(cut + 1);
  std::string name;
  // The unsigned type keeps UTF-8 bytes above 0x7F; as negative chars they would fail the 0x20
  // test. Control characters go before the trimming, so dots and spaces they were hiding at the
  // ends are trimmed too.
  for (unsigned char c : suggested)
    if (c >= 0x20 && c != 0x7F) name += static_cast<char>(c);
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  // Names such as "..." or "a/" have become empty by now and end up here.
  if (name.empty() || name == "." || name == "..") return "download";
  return name;
}

std::string download_destination(const std::string& downloads_dir, std::string_view suggested,
                                 const std::function<bool(const std::string&)>& exists) {
  const std::string name = sanitize_download_name(suggested);
  std::string dir = downloads_dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  auto join = [&](const std::string& n) { return dir == "/" ? "/" + n : dir + "/" + n; };
  std::string candidate = join(name);
  if (!exists(candidate)) return candidate;
  // Only the last dot starts the extension, and a leading dot does not count: "a.tar.gz" becomes
  // "a.tar (2).gz", ".bashrc" becomes ".bashrc (2)".
  auto dot = name.rfind('.');
  std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
  std::string ext = (dot == std::string::npos || dot == 0) ? "" : name.substr(dot);
  // Has no upper bound: the loop ends only once `exists` answers false.
  for (int n = 2;; ++n) {
    candidate = join(stem + " (" + std::to_string(n) + ")" + ext);
    if (!exists(candidate)) return candidate;
  }
}

} // namespace korvel::desktop
