#include "core/json.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace korvel::json {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is invalid.
size_t utf8_seq_len(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return 0;
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

uint64_t load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Nonzero when one of the eight bytes of `w` has its high bit set.
uint64_t any_non_ascii(uint64_t w) { return w & kHighs; }

// Nonzero when one of the eight bytes of `w` (all below 0x80) is below 0x20 or is
// '"' or '\\'. Exact for bytes below 0x80: no borrow crosses a byte.
uint64_t any_needing_escape(uint64_t w) {
  auto zero_byte = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  const uint64_t control = (w - kOnes * 0x20) & ~w & kHighs;
  return control | zero_byte(w ^ (kOnes * '"')) | zero_byte(w ^ (kOnes * '\\'));
}

// The end of the run of plain ASCII (no byte that JSON must escape) from `i`.
// Inline files of several MiB pass through here, so the run is measured eight bytes
// at a time.
size_t plain_ascii_end(std::string_view s, size_t i) {
  while (i + 8 <= s.size()) {
    const uint64_t w = load8(s.data() + i);
    if (any_non_ascii(w) || any_needing_escape(w)) break;
    i += 8;
  }
  while (i < s.size()) {
    const unsigned char r = static_cast<unsigned char>(s[i]);
    if (r < 0x20 || r >= 0x80 || r == '"' || r == '\\') break;
    ++i;
  }
  return i;
}

// The end of the run of ASCII bytes (always valid UTF-8) from `i`.
size_t ascii_end(std::string_view s, size_t i) {
  while (i + 8 <= s.size() && !any_non_ascii(load8(s.data() + i))) i += 8;
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

void append_escaped(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  for (size_t i = 0; i < s.size();) {
    const size_t run = plain_ascii_end(s, i);
    if (run > i) {
      out.append(s.data() + i, run - i);
      i = run;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      size_t n = utf8_seq_len(s, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
        continue;
      }
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else out += static_cast<char>(c);
    }
    ++i;
  }
}

void write(std::string& out, const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::null: out += "null"; break;
    case bj::kind::bool_: out += v.get_bool() ? "true" : "false"; break;
    case bj::kind::int64: out += std::to_string(v.get_int64()); break;
    case bj::kind::uint64: out += std::to_string(v.get_uint64()); break;
    case bj::kind::double_: append_double(out, v.get_double()); break;
    case bj::kind::string: append_string(out, v.get_string()); break;
    case bj::kind::array: {
      out += '[';
      bool first = true;
      for (const auto& e : v.get_array()) {
        if (!first) out += ',';
        first = false;
        write(out, e);
      }
      out += ']';
      break;
    }
    case bj::kind::object: {
      out += '{';
      bool first = true;
      for (const auto& kv : v.get_object()) {
        if (!first) out += ',';
        first = false;
        append_string(out, kv.key());
        out += ':';
        write(out, kv.value());
      }
      out += '}';
      break;
    }
  }
}

// A little more than the text of `v` takes when nothing needs escaping, so a
// result carrying a whole file is written into one allocation instead of being
// copied on each growth.
size_t size_hint(const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::string: return v.get_string().size() + 2;
    case bj::kind::array: {
      size_t n = 2;
      for (const auto& e : v.get_array()) n += size_hint(e) + 1;
      return n;
    }
    case bj::kind::object: {
      size_t n = 2;
      for (const auto& kv : v.get_object()) n += kv.key().size() + 4 + size_hint(kv.value());
      return n;
    }
    default: return 24;
  }
}

} // namespace

void append_string(std::string& out, std::string_view s) {
  out += '"';
  append_escaped(out, s);
  out += '"';
}

void append_double(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[64];
  const double a = std::fabs(d);
  const bool plain = a == 0.0 || (a >= 1e-5 && a < 1e16);
  auto fmt = plain ? std::chars_format::fixed : std::chars_format::scientific;
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, fmt);
  std::string_view text(buf, static_cast<size_t>(end - buf));
  if (plain) {
    out += text;
    if (text.find('.') == std::string_view::npos) out += ".0";
    return;
  }
  // Scientific: "1.5e-07" -> "1.5e-7", "1e+20" -> "1e20".
  auto e = text.find('e');
  out += text.substr(0, e);
  out += 'e';
  std::string_view exp = text.substr(e + 1);
  if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
  bool neg = !exp.empty() && exp[0] == '-';
  if (neg) {
    out += '-';
    exp.remove_prefix(1);
  }
  while (exp.size() > 1 && exp[0] == '0') exp.remove_prefix(1);
  out += exp;
}

std::string to_text(const bj::value& v) {
  std::string out;
  out.reserve(size_hint(v) + 16);
  write(out, v);
  return out;
}

std::string sanitize_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (const size_t end = ascii_end(s, i); end > i) {
      out.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    size_t n = utf8_seq_len(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (const size_t end = ascii_end(s, i); end > i) {
      i = end;
      continue;
    }
    size_t n = utf8_seq_len(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

} // namespace korvel::json
