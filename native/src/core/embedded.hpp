#pragma once
// Files the build links into the program as bytes (cmake/embed.cmake): each is a pair
// of symbols, SYMBOL and SYMBOL_end, around its content.
#include <cstddef>
#include <string_view>

namespace korvel {

inline std::string_view embedded_bytes(const unsigned char* begin, const unsigned char* end) {
  return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

} // namespace korvel
