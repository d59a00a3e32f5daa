#include "desktop/app_url.hpp"

#include "core/ascii.hpp"

#include <boost/url.hpp>

#include <algorithm>

namespace korvel::desktop {

bool is_app_url(std::string_view url) {
  // Control characters never belong to an address of ours; parsers that drop tabs and
  // line breaks would otherwise read another host out of such text than we check here.
  if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return false;
  auto r = boost::urls::parse_uri(url);
  if (!r || !r->has_authority() || r->has_userinfo() || r->has_port()) return false;
  const std::string scheme = ascii_lower(r->scheme());
  if (scheme != kAppScheme && scheme != "http" && scheme != "https") return false;
  // The app's own host only, whatever the scheme: a page of the app scheme on another
  // host is not the app.
  return ascii_lower(r->encoded_host()) == kAppHost;
}

} // namespace korvel::desktop
