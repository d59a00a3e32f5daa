#pragma once
#include <string>
#include <string_view>

namespace korvel {

// The "{:?}" form of a text in messages: enclosed in double quotes; '"' and '\'
// escaped with a backslash; NUL, tab, CR and LF as \0 \t \r \n; other non-printable
// characters as \u{hex} (lower case). Invalid UTF-8 bytes are shown as U+FFFD.
std::string debug_quote(std::string_view text);

} // namespace korvel
