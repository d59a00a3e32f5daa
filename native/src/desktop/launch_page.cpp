#include "desktop/launch_page.hpp"

#include "desktop/app_url.hpp"

#include <algorithm>
#include <array>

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

// ASCII only: the window's toolkit sets the user's locale, under which <cctype> may
// count other bytes as letters.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_plain(std::string_view s) {
  return !s.empty() && s.size() <= kMaxSegment &&
         std::all_of(s.begin(), s.end(), [](char c) { return is_letter(c) || is_digit(c) || c == '-' || c == '_'; });
}

bool is_id(std::string_view s) { return !s.empty() && s.size() <= kMaxId && std::all_of(s.begin(), s.end(), is_digit); }

// The schemes the page takes launch links of, compared without regard to case.
bool is_link_scheme(std::string_view scheme) {
  std::string low(scheme);
  std::transform(low.begin(), low.end(), low.begin(), lower);
  return low == "korvel" || low == "korvel-staging";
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
  if (start == std::string_view::npos || !is_link_scheme(link.substr(0, start))) return std::nullopt;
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
  std::transform(segs[0].begin(), segs[0].end(), segs[0].begin(), lower);
  if (std::none_of(kLaunchPages.begin(), kLaunchPages.end(), [&](auto p) { return matches(p, segs); }))
    return std::nullopt;
  std::string url(kAppOrigin);
  for (const auto& s : segs) url += "/" + s;
  return url;
}

} // namespace korvel::desktop
