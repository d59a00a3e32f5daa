#include "addons/linux_scheme_handler.hpp"

#include "core/error.hpp"
#include "core/log.hpp"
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

// The mimeapps.list to write. Users who keep their settings elsewhere link the file
// there; writing through the link keeps their link and their copy in step. A link
// whose target cannot be written (it points at a missing folder, or loops) is replaced
// by a plain file, so that the registration still happens. Either way a line says so.
fs::path mimeapps_to_write(const fs::path& list) {
  auto logger = log::get("korvel::desktop");
  // Status queries of paths that do not exist set the error code too: each has its own.
  auto is_link = [](const fs::path& p) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(p, ec));
  };
  if (!is_link(list)) return list;
  // Follow the chain of links by hand: a link to a file not made yet is still followed.
  fs::path target = list;
  for (int hops = 0; hops < 16 && is_link(target); ++hops) {
    std::error_code ec;
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  std::error_code ec;
  target = fs::weakly_canonical(target, ec);
  std::error_code dir_ec, target_ec;
  if (!ec && !target.empty() && !is_link(target) && fs::is_directory(target.parent_path(), dir_ec) &&
      !fs::is_directory(target, target_ec)) {
    logger->info("[deep-link] {} is a link; registering in the file it points at, {}", list.string(), target.string());
    return target;
  }
  logger->warn("[deep-link] {} is a link to nothing writable; replacing it with a file of its own", list.string());
  fs::remove(list, ec);
  return list;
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
  const fs::path list = mimeapps_to_write(fs::path(config_dir) / "mimeapps.list");
  std::error_code ec;
  const std::string old = fs::exists(list, ec) ? read_text(list) : std::string();
  changed |=
      write_if_changed(list.parent_path(), list, linux_mimeapps_with_handler(old, entry.schemes, entry.desktop_id));
  return changed;
}

} // namespace korvel::addons
