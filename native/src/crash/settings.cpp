/*
 * Builds the crash-reporting settings and turns a DSN into the URL and key that a report is posted
 * with. The environment override goes through the same parser as the DSN used for sending, and its
 * host is read from the parsed URL, so the check sees the host that would be contacted.
 */
#include "crash/settings.hpp"

#include "core/ports.hpp"
#include "crash_settings.h"

#include <cstdio>
#include <cstdlib>

namespace korvel::crash {

Settings settings_from_build() {
  Settings s;
  s.dsn = KORVEL_BUILD_CRASH_DSN;
  s.environment = KORVEL_BUILD_CRASH_ENVIRONMENT;
  if (const char* env = std::getenv(kDsnVar); env && *env) {
    auto ep = parse_dsn(env);
    std::string host;
    if (ep) {
      std::string_view url = ep->url;
      url.remove_prefix(url.find("://") + 3);
      host = std::string(url.substr(0, url.find_first_of(":/")));
    }
    if (host == "127.0.0.1") s.dsn = env;
    else
      std::fprintf(stderr, "korvel: ignoring %s: only an endpoint on 127.0.0.1 may replace the built-in one\n",
                   kDsnVar);
  }
  s.folder = make_xdg_folders()->data_dir() + "/Korvel/crashes";
  return s;
}

std::optional<Endpoint> parse_dsn(std::string_view dsn) {
  auto sep = dsn.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string_view scheme = dsn.substr(0, sep);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = dsn.substr(sep + 3);
  auto at = rest.find('@');
  auto slash = rest.find('/');
  if (at == std::string_view::npos || slash == std::string_view::npos || at > slash) return std::nullopt;
  std::string_view key = rest.substr(0, at);
  // "k:s" gives "k"; without a colon the whole text is kept.
  key = key.substr(0, key.find(':'));
  std::string_view host = rest.substr(at + 1, slash - at - 1);
  std::string_view project = rest.substr(slash + 1);
  while (!project.empty() && project.back() == '/') project.remove_suffix(1);
  if (key.empty() || host.empty() || project.empty() || project.find_first_of("/?#") != std::string_view::npos)
    return std::nullopt;
  return Endpoint{std::string(scheme) + "://" + std::string(host) + "/api/" + std::string(project) + "/crash-reports/",
                  std::string(key)};
}

} // namespace korvel::crash
