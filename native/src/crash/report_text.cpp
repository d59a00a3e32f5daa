/*
 * Prepares text for crash reports: keeps values on one line, demangles C++ names and masks
 * credentials. redact() makes one pass from left to right, copying text through and replacing the
 * values it recognizes.
 */
#include "crash/report_text.hpp"

#include "core/ascii.hpp"

#include <cxxabi.h>

#include <cstdlib>

namespace korvel::crash {
namespace {

bool starts_with_ci(std::string_view s, size_t at, std::string_view word) {
  return at <= s.size() && iequals_ascii(s.substr(at, word.size()), word);
}

} // namespace

// A raw line break inside a value would otherwise be read back as a new line of the report.
// Backslashes are not escaped, so the result cannot be reversed exactly.
std::string one_line(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string demangle(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  // A name that does not demangle is returned unchanged.
  std::string out = (status == 0 && d) ? d : name;
  std::free(d);
  return out;
}

std::string redact(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  // A header value may contain spaces ("Bearer abc"), so it runs to a quote or line end. Other
  // values also stop at delimiters: "token=abc&x=1" becomes "token=[redacted]&x=1".
  auto value_end = [&](size_t from, bool header) {
    size_t j = from;
    while (j < s.size()) {
      char c = s[j];
      if (c == '\n' || c == '\r' || c == '"' || c == '\'') break;
      if (!header &&
          (c == '&' || c == '#' || c == ' ' || c == '\t' || c == ';' || c == ',' || c == ')' || c == '>' || c == '<'))
        break;
      ++j;
    }
    return j;
  };
  while (i < s.size()) {
    if (starts_with_ci(s, i, "token=")) {
      out += s.substr(i, 6);
      size_t end = value_end(i + 6, false);
      if (end > i + 6) out += "[redacted]";
      i = end;
      continue;
    }
    if (starts_with_ci(s, i, "authorization")) {
      size_t j = i + 13;
      // The separator of a header ("Authorization: x"), a field ("authorization=x")
      // or a JSON member ("Authorization":"x").
      size_t k = j;
      if (k < s.size() && s[k] == '"') ++k;
      while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
      if (k < s.size() && (s[k] == ':' || s[k] == '=')) {
        ++k;
        while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
        // Steps over the opening quote, at which value_end would stop at once.
        if (k < s.size() && s[k] == '"') ++k;
        size_t end = value_end(k, true);
        out += s.substr(i, k - i);
        if (end > k) out += "[redacted]";
        i = end;
        continue;
      }
      // No separator follows, so "authorization failed" passes through unchanged.
      out += s.substr(i, j - i);
      i = j;
      continue;
    }
    out += s[i++];
  }
  return out;
}

} // namespace korvel::crash
