/*
 * Tells binary from text; NUL is looked for separately because it is valid UTF-8.
 */
#include "mirror/sniff.hpp"

#include "core/json.hpp"

#include <cstring>

namespace korvel::mirror {

bool looks_binary(std::string_view bytes) {
  if (std::memchr(bytes.data(), 0, bytes.size())) return true;
  return !json::is_valid_utf8(bytes);
}

} // namespace korvel::mirror
