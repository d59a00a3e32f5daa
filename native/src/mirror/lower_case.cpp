// Full Unicode lower-casing without a Unicode library: glibc's C.UTF-8 locale gives
// the one-to-one mappings (including those that land in ASCII, such as the Kelvin sign
// U+212A -> "k"); the only unconditional one-to-many mapping (U+0130 -> "i" U+0307) and
// the final-sigma rule are applied here.
#include "mirror/rules.hpp"

#include "core/json.hpp"

#include <locale.h>
#include <wctype.h>

namespace korvel::mirror {
namespace {

locale_t utf8_locale() {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return loc;
}

// Decodes valid UTF-8 (the caller repairs it first).
std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    int n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if (c < 0xE0) {
      cp = c & 0x1F;
      n = 2;
    } else if (c < 0xF0) {
      cp = c & 0x0F;
      n = 3;
    } else {
      cp = c & 0x07;
      n = 4;
    }
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

void encode(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

char32_t simple_lower(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  if (auto loc = utf8_locale()) return char32_t(towlower_l(wint_t(cp), loc));
  // Without the locale only the mappings that reach ASCII are known.
  return cp == 0x212A ? U'k' : cp;
}

bool is_cased(char32_t cp) {
  auto loc = utf8_locale();
  if (cp < 0x80) return (cp | 32) >= 'a' && (cp | 32) <= 'z';
  return loc && (iswupper_l(wint_t(cp), loc) || iswlower_l(wint_t(cp), loc));
}

} // namespace

std::string to_lower(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  if (ascii) {
    std::string out(utf8);
    for (auto& c : out)
      if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
  }
  const auto cps = decode(json::sanitize_utf8(utf8));
  std::string out;
  out.reserve(utf8.size() + 4);
  for (size_t i = 0; i < cps.size(); ++i) {
    char32_t cp = cps[i];
    if (cp == 0x130) { // capital I with dot above
      out += 'i';
      encode(out, 0x307);
    } else if (cp == 0x3A3) { // capital sigma: final form at the end of a word
      bool after_letter = i > 0 && is_cased(cps[i - 1]);
      bool before_letter = i + 1 < cps.size() && is_cased(cps[i + 1]);
      encode(out, after_letter && !before_letter ? 0x3C2 : 0x3C3);
    } else {
      encode(out, simple_lower(cp));
    }
  }
  return out;
}

} // namespace korvel::mirror
