#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace korvel::base64 {

// Standard alphabet, padded.
std::string encode(std::string_view bytes);

// Strict decoding: standard alphabet, length a multiple of 4, canonical padding
// (unused bits of the last symbol must be zero), no whitespace. nullopt when invalid.
std::optional<std::string> decode(std::string_view text);

} // namespace korvel::base64
