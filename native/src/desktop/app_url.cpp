#include "desktop/app_url.hpp"

#include "desktop/url_parts.hpp"

namespace korvel::desktop {

bool is_app_url(std::string_view url) {
  auto parts = url_parts(url);
  if (!parts) return false;
  if (parts->scheme == kAppScheme) return true;
  return (parts->scheme == "http" || parts->scheme == "https") && parts->host == kAppHost;
}

} // namespace korvel::desktop
