#pragma once
#include <cstddef>
#include <string_view>

namespace korvel::mirror {

// How many leading bytes of a file decide whether it is binary.
inline constexpr std::size_t kSniffBytes = 8192;

// True when `bytes` hold a NUL byte or are not valid UTF-8. A multi-byte character cut
// off at the end makes the sample invalid (binary). The empty sample is text.
bool looks_binary(std::string_view bytes);

} // namespace korvel::mirror
