/*
 * Turns a text into a quoted, escaped form for messages. The input is sanitized first because the
 * decoder checks neither lead bytes nor remaining length; the loop then takes one code point at a
 * time and either escapes it or copies its original bytes.
 */
#include "core/quote.hpp"

#include "core/json.hpp"

#include <fmt/format.h>

namespace korvel {
namespace {

// Decodes one code point of valid UTF-8 starting at s[i]; advances i.
char32_t next_cp(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte alone sets the length: 0xC3 gives n = 2, and with a following 0xA9 the result is
  // (0x03 << 6) | 0x29 = 0xE9.
  int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
  char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return cp;
}

bool printable(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return false;
  if (cp >= 0x80 && cp < 0xA0) return false; // C1 controls
  if (cp == 0xAD) return false;              // soft hyphen
  if ((cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) ||
      cp == 0xFEFF)
    return false;                                 // format characters
  if (cp >= 0xE000 && cp <= 0xF8FF) return false; // private use
  // Catches the last two code points of every plane, such as U+FFFF and U+1FFFE.
  if ((cp & 0xFFFE) == 0xFFFE) return false;      // noncharacters
  return true;
}

} // namespace

std::string debug_quote(std::string_view raw) {
  const std::string text = json::sanitize_utf8(raw);
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t cp = next_cp(text, i);
    // Each `continue` goes on with the for loop; next_cp has already advanced i.
    switch (cp) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case 0: out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      default: break;
    }
    if (printable(cp)) out.append(text, start, i - start);
    else out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(cp));
  }
  out += '"';
  return out;
}

} // namespace korvel
