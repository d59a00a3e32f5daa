#include "desktop/launch_page.hpp"

#include "desktop/app_url.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace korvel::desktop {
namespace {

// The page routes a launch may start at, in the web interface's route notation:
// ":id" is a number, ":name" a plain segment. The web interface routes these paths
// itself when a link names them; they only start sooner here.
constexpr std::array<std::string_view, 19> kLaunchPages = {
    "/home",
    "/explore",
    "/my-games",
    "/library",
    "/saved",
    "/activity",
    "/numbers",
    "/help",
    "/settings",
    "/studio/:id",
    "/studio/:id/media",
    "/studio/:id/canvas",
    "/studio/:id/settings",
    "/studio/:id/settings/:name",
    "/play/:id",
    "/game/:name",
    "/game/:name/play",
    "/u/:name",
    "/plan/:name",
};

constexpr size_t kMaxSegment = 128;
constexpr size_t kMaxId = 15;

bool is_plain(std::string_view s) {
  return !s.empty() && s.size() <= kMaxSegment && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

bool is_id(std::string_view s) {
  return !s.empty() && s.size() <= kMaxId &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::vector<std::string_view> segments_of(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view seg = path.substr(0, slash);
    if (!seg.empty()) out.push_back(seg);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

bool matches(std::string_view pattern, const std::vector<std::string>& segs) {
  auto want = segments_of(pattern);
  if (want.size() != segs.size()) return false;
  for (size_t i = 0; i < segs.size(); ++i) {
    if (want[i] == ":id" ? !is_id(segs[i]) : want[i] == ":name" ? !is_plain(segs[i]) : want[i] != segs[i]) return false;
  }
  return true;
}

} // namespace

std::optional<std::string> launch_page_url(const std::vector<std::string>& links) {
  if (links.empty()) return std::nullopt;
  std::string_view link = links.front();
  size_t start = link.find("://");
  if (start == std::string_view::npos || start == 0) return std::nullopt;
  std::string_view rest = link.substr(start + 3);
  // A query may carry anything: such links keep the entry page, which reads them itself.
  if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  std::vector<std::string> segs;
  for (auto s : segments_of(rest)) {
    if (!is_plain(s)) return std::nullopt;
    segs.emplace_back(s);
  }
  if (segs.empty()) return std::nullopt;
  // The page reads the first segment without regard to case, the others as they are.
  std::transform(segs[0].begin(), segs[0].end(), segs[0].begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (std::none_of(kLaunchPages.begin(), kLaunchPages.end(), [&](auto p) { return matches(p, segs); }))
    return std::nullopt;
  std::string url(kAppOrigin);
  for (const auto& s : segs) url += "/" + s;
  return url;
}

} // namespace korvel::desktop
