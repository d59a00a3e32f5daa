#pragma once
#include <string>
#include <string_view>

namespace korvel {

// Percent-encodes every byte but the URI unreserved characters (A-Z a-z 0-9 - . _ ~)
// and those in `keep`, with upper-case hex digits.
std::string percent_encode(std::string_view text, std::string_view keep = {});

} // namespace korvel
