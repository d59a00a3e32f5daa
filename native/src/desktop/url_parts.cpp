/*
 * Breaks absolute URLs into the parts the shell decides by, or rewrites them in one normal form,
 * with Boost.URL doing the parsing. url_parts() only says whether the text parsed, while
 * parse_absolute_url() also explains a failure. Both lower-case scheme and host, leave the other
 * parts percent-encoded and give an http(s) URL without a path the path "/".
 */
#include "desktop/url_parts.hpp"

#include "core/ascii.hpp"

#include <boost/url.hpp>

#include <algorithm>
#include <cctype>

namespace korvel::desktop {
namespace {

bool is_special(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// A scheme per RFC 3986: a letter, then letters, digits, "+", "-" or ".", then ":".
bool has_scheme(std::string_view s) {
  auto colon = s.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = s[i];
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

} // namespace

std::optional<UrlParts> url_parts(std::string_view url) {
  auto r = boost::urls::parse_uri(url);
  if (!r) return std::nullopt;
  UrlParts p;
  p.scheme = ascii_lower(r->scheme());
  p.host = ascii_lower(r->encoded_host());
  p.path = std::string(r->encoded_path());
  if (p.path.empty() && is_special(p.scheme)) p.path = "/";
  if (r->has_query()) p.query = std::string(r->encoded_query());
  if (r->has_fragment()) p.fragment = std::string(r->encoded_fragment());
  return p;
}

ParsedUrl parse_absolute_url(std::string_view text) {
  ParsedUrl out;
  // Tested ahead of the parser so that text such as "games/1" gets its own message.
  if (!has_scheme(text)) {
    out.text = "relative URL without a base";
    return out;
  }
  auto r = boost::urls::parse_uri(text);
  if (!r) {
    out.text = r.error().message();
    return out;
  }
  // The parse result is a read-only view into `text`; changing it needs an owning copy.
  boost::urls::url u(*r);
  u.normalize_scheme();
  if (u.has_authority()) u.set_encoded_host(ascii_lower(u.encoded_host()));
  out.scheme = std::string(u.scheme());
  if (is_special(out.scheme) && u.encoded_host().empty()) {
    out.text = "empty host";
    return out;
  }
  out.ok = true;
  if (is_special(out.scheme) && u.encoded_path().empty()) {
    // The parser's own path setter writes "/./" here; spell the URL out instead.
    out.text = out.scheme + "://" + std::string(u.encoded_authority()) + "/";
    if (u.has_query()) out.text += "?" + std::string(u.encoded_query());
    if (u.has_fragment()) out.text += "#" + std::string(u.encoded_fragment());
  } else {
    out.text = std::string(u.buffer());
  }
  return out;
}

} // namespace korvel::desktop
