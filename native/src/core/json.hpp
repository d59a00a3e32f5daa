#pragma once
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::json {
namespace bj = boost::json;

// Compact JSON text of `v` with object keys in insertion order (the order the record
// was built in). Doubles are written in shortest round-trip form with a ".0" on
// integral values (12.0, 1700000000.0), never with an "E" exponent in that range.
// Strings that are not valid UTF-8 (texts from the OS) get U+FFFD for each bad
// sequence instead of failing.
std::string to_text(const bj::value& v);

// `v`'s value, or null when it has none (the wire's form of an absent field).
template <class T>
bj::value or_null(std::optional<T> v) {
  return v ? bj::value(std::move(*v)) : bj::value(nullptr);
}

// Appends the JSON form of a double, as above. Non-finite values are written as null.
void append_double(std::string& out, double d);

// Appends `s` as a JSON string literal (quotes included), repairing invalid UTF-8.
void append_string(std::string& out, std::string_view s);

// Replaces every invalid UTF-8 sequence of `s` by U+FFFD.
std::string sanitize_utf8(std::string_view s);

// True when `s` is entirely valid UTF-8.
bool is_valid_utf8(std::string_view s);

} // namespace korvel::json
