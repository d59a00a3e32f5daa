#pragma once
// The few pieces of an absolute URL the shell's decisions look at.
#include <optional>
#include <string>
#include <string_view>

namespace korvel::desktop {

struct UrlParts {
  std::string scheme;                  // lower case
  std::string host;                    // lower case, empty when there is none
  std::string path;                    // percent-encoded; "/" for an http(s) URL without one
  std::optional<std::string> query;    // without the "?"; present even when empty
  std::optional<std::string> fragment; // without the "#"; present even when empty
};

// nullopt when `url` is not an absolute URL.
std::optional<UrlParts> url_parts(std::string_view url);

// The normalised text of an absolute URL (lower-case scheme and host, "/" added to an
// empty http(s) path), or an error text: "relative URL without a base" for text
// without a scheme, otherwise the parser's description of the fault.
struct ParsedUrl {
  bool ok = false;
  std::string text;   // the URL when ok, the fault otherwise
  std::string scheme; // lower case, when ok
};
ParsedUrl parse_absolute_url(std::string_view text);

} // namespace korvel::desktop
