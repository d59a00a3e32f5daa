#include "addons/linux_scheme_handler.hpp"

#include "core/error.hpp"
#include "mirror/atomic_write.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel::addons {
namespace fs = std::filesystem;

namespace {

// An Exec argument: double-quoted with ", `, $ and \ escaped, and % doubled (field
// codes are expanded before the quoting is undone).
std::string exec_quoted(std::string_view path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += "\\\\";
    if (c == '%') out += '%';
    if (c == '\n' || c == '\r') continue;
    out += c;
  }
  return out + "\"";
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

bool write_if_changed(const fs::path& dir, const fs::path& file, const std::string& text) {
  std::error_code ec;
  if (fs::exists(file, ec) && read_text(file) == text) return false;
  fs::create_directories(dir, ec);
  try {
    mirror::write_file_atomic(dir, file, text);
  } catch (const std::exception& e) { throw Error("cannot write " + file.string() + ": " + e.what()); }
  return true;
}

} // namespace

std::string linux_desktop_entry(const SchemeHandlerEntry& e) {
  std::string mime;
  for (const auto& s : e.schemes) mime += "x-scheme-handler/" + s + ";";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         e.name +
         "\n"
         "Exec=" +
         exec_quoted(e.exe) +
         " %u\n"
         "Terminal=false\n"
         "Categories=Development;Game;\n"
         "MimeType=" +
         mime + "\n";
}

std::string linux_mimeapps_with_handler(std::string_view mimeapps, const std::vector<std::string>& schemes,
                                        std::string_view desktop_id) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < mimeapps.size();) {
    size_t nl = mimeapps.find('\n', at);
    if (nl == std::string_view::npos) nl = mimeapps.size();
    lines.emplace_back(mimeapps.substr(at, nl - at));
    at = nl + 1;
  }
  std::vector<std::string> wanted;
  for (const auto& s : schemes) wanted.push_back("x-scheme-handler/" + s);
  std::vector<std::string> out;
  bool in_defaults = false, saw_defaults = false;
  auto add_ours = [&] {
    for (const auto& k : wanted) out.push_back(k + "=" + std::string(desktop_id) + ";");
  };
  for (const auto& line : lines) {
    const std::string t = trim(line);
    if (!t.empty() && t.front() == '[') {
      if (in_defaults) add_ours();
      in_defaults = t == "[Default Applications]";
      saw_defaults = saw_defaults || in_defaults;
      out.push_back(line);
      continue;
    }
    if (in_defaults) {
      const auto eq = t.find('=');
      const std::string key = eq == std::string::npos ? "" : trim(std::string_view(t).substr(0, eq));
      if (std::find(wanted.begin(), wanted.end(), key) != wanted.end()) continue; // replaced below
    }
    out.push_back(line);
  }
  while (!out.empty() && trim(out.back()).empty()) out.pop_back();
  if (in_defaults) add_ours();
  if (!saw_defaults) {
    if (!out.empty()) out.push_back("");
    out.push_back("[Default Applications]");
    add_ours();
  }
  std::string text;
  for (const auto& l : out) text += l + "\n";
  return text;
}

bool install_linux_scheme_handler(const std::string& data_dir, const std::string& config_dir,
                                  const SchemeHandlerEntry& entry) {
  const fs::path apps = fs::path(data_dir) / "applications";
  bool changed = write_if_changed(apps, apps / entry.desktop_id, linux_desktop_entry(entry));
  const fs::path list = fs::path(config_dir) / "mimeapps.list";
  std::error_code ec;
  const std::string old = fs::exists(list, ec) ? read_text(list) : std::string();
  changed |= write_if_changed(config_dir, list, linux_mimeapps_with_handler(old, entry.schemes, entry.desktop_id));
  return changed;
}

} // namespace korvel::addons
