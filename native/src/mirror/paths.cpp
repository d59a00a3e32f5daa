/*
 * Turns wire paths into paths below a mirror folder, and absolute paths back into wire paths.
 * Going in, safe_join splits the text at "/" and passes each component it keeps through
 * check_component before appending it. Coming back, relpath_posix splits both paths into
 * components, compares them as text, and asks the file system only when that gives no answer. The
 * throwing and the returning name check share component_fault, so they cannot disagree. The code
 * keeps no state between calls.
 */
#include "mirror/paths.hpp"

#include "core/error.hpp"
#include "core/json.hpp"
#include "mirror/unsupported_name.hpp"

#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

namespace korvel::mirror {
namespace {

constexpr std::string_view kUnsupported = "unsupported_name";

// Matched against the part of a name before its first dot. The superscript digits are matched byte
// for byte, since case folding here touches ASCII letters only.
constexpr std::array<std::string_view, 30> kReservedNames = {
    "CON",  "PRN",  "AUX",    "NUL",     "COM1",      "COM2",      "COM3",      "COM4",      "COM5",      "COM6",
    "COM7", "COM8", "COM9",   "LPT1",    "LPT2",      "LPT3",      "LPT4",      "LPT5",      "LPT6",      "LPT7",
    "LPT8", "LPT9", "CONIN$", "CONOUT$", "COM\u00B9", "COM\u00B2", "COM\u00B3", "LPT\u00B9", "LPT\u00B2", "LPT\u00B3"};

bool refused_char(unsigned char c) {
  return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*' || c == '\\';
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

// Length in bytes of the Unicode white-space character that ends `s`, 0 if none.
size_t trailing_space_len(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char last = s.back();
  if (last == ' ' || (last >= 0x09 && last <= 0x0D)) return 1;
  // Whole encodings are compared, two bytes for U+0085 and U+00A0 and three for the rest, because
  // a last byte alone also ends other characters.
  static constexpr std::array<std::string_view, 17> kWide = {"\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002",
                                                             "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
                                                             "\u2009", "\u200A", "\u2028", "\u2029", "\u202F"};
  static constexpr std::array<std::string_view, 2> kMore = {"\u205F", "\u3000"};
  auto ends_with = [&](std::string_view t) { return s.size() >= t.size() && s.substr(s.size() - t.size()) == t; };
  for (auto t : kWide)
    if (ends_with(t)) return t.size();
  for (auto t : kMore)
    if (ends_with(t)) return t.size();
  return 0;
}

std::string quoted_name_message(std::string_view name, std::string_view what) {
  std::string out;
  out.reserve(kUnsupported.size() + name.size() + what.size() + 5);
  out.append(kUnsupported).append(": '").append(name).append("' ").append(what);
  return out;
}

// A path's components as the rest of the program reads them: empty components
// dropped, "." dropped unless it leads a relative path, a leading "/" a root.
enum class Kind { Root, Cur, Parent, Name };
struct Component {
  Kind kind;
  std::string text;
  bool operator==(const Component&) const = default;
};

// "/a//./b/" gives Root, a, b, while "./a" gives Cur, a. ".." is kept as Parent and not folded,
// because folding it as text would be wrong after a symbolic link.
std::vector<Component> components(const std::string& p) {
  std::vector<Component> out;
  size_t i = 0;
  bool rooted = !p.empty() && p[0] == '/';
  if (rooted) {
    out.push_back({Kind::Root, "/"});
    i = 1;
  }
  bool first = true;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string c = p.substr(i, j - i);
    i = j + 1;
    if (c.empty()) continue;
    bool leading = first && !rooted;
    first = false;
    if (c == ".") {
      if (leading) out.push_back({Kind::Cur, c});
      continue;
    }
    // Braced initialisers run left to right, so the comparison reads c before it is moved from.
    out.push_back({c == ".." ? Kind::Parent : Kind::Name, std::move(c)});
  }
  return out;
}

fs::path join(const std::vector<Component>& comps, size_t from, size_t to) {
  fs::path out;
  for (size_t k = from; k < to; ++k) out /= comps[k].text;
  return out;
}

// The components of `path` after those of `root`, when `root`'s are its prefix.
std::optional<std::vector<Component>> strip_prefix(const fs::path& root, const fs::path& path) {
  // Whole components are compared, so "/m/ab" is not below "/m/a". Equal paths leave an empty
  // list.
  auto r = components(root.native());
  auto p = components(path.native());
  if (r.size() > p.size()) return std::nullopt;
  for (size_t k = 0; k < r.size(); ++k)
    if (!(r[k] == p[k])) return std::nullopt;
  return std::vector<Component>(p.begin() + long(r.size()), p.end());
}

std::optional<std::string> wire_of(const std::vector<Component>& rel) {
  std::string out;
  bool any = false;
  for (const auto& c : rel) {
    if (c.kind == Kind::Cur) continue;
    if (c.kind != Kind::Name || !json::is_valid_utf8(c.text)) return std::nullopt;
    if (any) out += '/';
    out += c.text;
    any = true;
  }
  if (!any) return std::nullopt;
  return out;
}

std::optional<fs::path> resolve(const fs::path& p) {
  char buf[PATH_MAX];
  // realpath needs every component to exist, which is why canonicalize_lenient retries with
  // shorter paths. buf has the PATH_MAX bytes it may write.
  if (!realpath(p.c_str(), buf)) return std::nullopt;
  return fs::path(buf);
}

} // namespace

namespace {

// What is wrong with one component; `unsupported` for a name only the portability and
// length checks refuse.
struct ComponentFault {
  std::string message;
  bool unsupported = false;
};

std::optional<ComponentFault> component_fault(std::string_view name, bool strict) {
  if (name.empty() || name == ".") return ComponentFault{"empty path segment"};
  if (name == "..") return ComponentFault{"traversal rejected"};
  if (name.size() > 255) return ComponentFault{"unsupported_name: name longer than 255 bytes", true};
  if (name.find('\0') != std::string_view::npos) return ComponentFault{"NUL in path"};
  if (!strict) return std::nullopt;
  auto unsupported = [&](std::string_view what) { return ComponentFault{quoted_name_message(name, what), true}; };
  for (unsigned char c : name)
    if (refused_char(c)) return unsupported("has a character Windows does not allow in file names");
  if (name.back() == ' ' || name.back() == '.') return unsupported("ends with a dot or a space, which Windows strips");
  // "nul .txt" is cut to "nul ", then trimmed to "nul", which equals NUL without case. An undotted
  // name is its own stem.
  std::string_view stem = name.substr(0, name.find('.'));
  while (size_t n = trailing_space_len(stem)) stem.remove_suffix(n);
  for (auto reserved : kReservedNames)
    if (equals_ascii_nocase(stem, reserved)) return unsupported("is a reserved device name on Windows");
  return std::nullopt;
}

} // namespace

std::optional<std::string> component_error(std::string_view name, bool strict) {
  auto fault = component_fault(name, strict);
  if (!fault) return std::nullopt;
  return std::move(fault->message);
}

void check_component(std::string_view name, bool strict) {
  auto fault = component_fault(name, strict);
  if (!fault) return;
  // The flag lets callers catch a name refused for portability or length apart from an outright
  // bad path.
  if (fault->unsupported) throw UnsupportedName(std::move(fault->message));
  throw Error(std::move(fault->message));
}

fs::path safe_join(const fs::path& root, std::string_view rel) {
  if (rel.empty()) throw Error("empty path");
  const auto c0 = static_cast<unsigned char>(rel[0]);
  // Without this test "/a" would split into "a" and land quietly below root. OR with 32 folds an
  // ASCII letter to lower case, so "C:" and "c:" both count as drives.
  const bool drive = rel.size() >= 2 && rel[1] == ':' && ((c0 | 32) >= 'a' && (c0 | 32) <= 'z');
  if (rel[0] == '/' || rel[0] == '\\' || drive) throw Error("absolute path rejected");
  fs::path out = root;
  bool any = false;
  size_t i = 0;
  while (i <= rel.size()) {
    size_t j = rel.find('/', i);
    if (j == std::string_view::npos) j = rel.size();
    std::string_view c = rel.substr(i, j - i);
    i = j + 1;
    if (c.empty() || c == ".") continue;
    // "a/../b" throws too, although it would stay below root; no ".." is resolved here.
    check_component(c, false);
    out /= fs::path(std::string(c));
    any = true;
  }
  // Input such as "." or "./" has only skipped components and would otherwise return root itself.
  if (!any) throw Error("empty path");
  return out;
}

// "\\?\C:\x" becomes "C:\x" and "\\?\UNC\srv\x" becomes "\\srv\x". The sanitised text serves the
// prefix tests; a path in neither form comes back with its own bytes.
fs::path strip_verbatim(const fs::path& path) {
  const std::string text = json::sanitize_utf8(path.native());
  if (text.rfind("\\\\?\\UNC\\", 0) == 0) return fs::path("\\\\" + text.substr(8));
  if (text.rfind("\\\\?\\", 0) == 0) {
    std::string rest = text.substr(4);
    const auto c = rest.empty() ? 0 : static_cast<unsigned char>(rest[0]);
    if (rest.size() >= 2 && ((c | 32) >= 'a' && (c | 32) <= 'z') && rest[1] == ':') return fs::path(rest);
  }
  return path;
}

std::optional<std::string> components_to_wire(const fs::path& rel) { return wire_of(components(rel.native())); }

fs::path canonicalize_lenient(const fs::path& path) {
  if (auto r = resolve(path)) return strip_verbatim(*r);
  auto comps = components(path.native());
  // With /link pointing to /real and gone missing, /link/gone/f fails, /link/gone fails, /link
  // resolves, and the result is /real/gone/f. Components after the resolved part are appended as
  // written.
  for (size_t keep = comps.size(); keep-- > 1;) {
    if (auto r = resolve(join(comps, 0, keep))) {
      fs::path out = strip_verbatim(*r);
      for (size_t k = keep; k < comps.size(); ++k) out /= comps[k].text;
      return out;
    }
  }
  return path;
}

// Text comes first, so a path below root keeps its link names and needs no disk access. If that
// match holds a "..", or there is no match, both sides are resolved and compared again.
std::optional<std::string> relpath_posix(const fs::path& root, const fs::path& path) {
  if (auto rest = strip_prefix(strip_verbatim(root), strip_verbatim(path)))
    if (auto wire = wire_of(*rest)) return wire;
  if (auto rest = strip_prefix(canonicalize_lenient(root), canonicalize_lenient(path))) return wire_of(*rest);
  return std::nullopt;
}

} // namespace korvel::mirror
