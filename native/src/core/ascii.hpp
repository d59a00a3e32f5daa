#pragma once
// ASCII case folding for protocol words: schemes, header values, file extensions and
// keywords. Unlike std::tolower it does not follow the process locale, which the window
// backend sets from the user's environment. Header-only: the asset codec, which cannot
// link the core, uses it too.
#include <algorithm>
#include <string>
#include <string_view>

namespace korvel {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = ascii_lower(c);
  return out;
}

/** Equal but for ASCII case. */
inline bool iequals_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

/** Where `needle` (lower case) first occurs in `hay` at or after `from`, ignoring ASCII case. */
inline size_t find_ascii_ci(std::string_view hay, std::string_view needle, size_t from = 0) {
  from = std::min(from, hay.size());
  auto it = std::search(hay.begin() + static_cast<std::ptrdiff_t>(from), hay.end(), needle.begin(), needle.end(),
                        [](char a, char b) { return ascii_lower(a) == b; });
  return it == hay.end() ? std::string_view::npos : static_cast<size_t>(it - hay.begin());
}

} // namespace korvel
