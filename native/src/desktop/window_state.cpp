/*
 * Converts window geometry between a map keyed by window label and a JSON file. Loading is
 * forgiving: an entry without usable sizes is skipped while the others are kept. Saving writes a
 * complete new file and then swaps it in.
 */
#include "desktop/window_state.hpp"

#include "core/json.hpp"
#include "core/log.hpp"

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel::desktop {
namespace fs = std::filesystem;
namespace bj = boost::json;

namespace {

std::optional<int> int_of(const bj::object& o, std::string_view key) {
  auto* v = o.if_contains(key);
  // A number written with a fraction, such as 800.0, is parsed as a double and so counts as
  // absent.
  if (!v || !v->is_int64()) return std::nullopt;
  auto n = v->get_int64();
  // The range keeps the cast to int exact and still allows negative positions.
  if (n < -100000 || n > 100000) return std::nullopt;
  return static_cast<int>(n);
}

bool bool_of(const bj::object& o, std::string_view key, bool fallback) {
  auto* v = o.if_contains(key);
  return v && v->is_bool() ? v->get_bool() : fallback;
}

} // namespace

std::string window_state_path(const std::string& config_dir) { return config_dir + "/Korvel/window-state.json"; }

WindowStates load_window_states(const std::string& path) {
  WindowStates out;
  std::ifstream in(path, std::ios::binary);
  if (!in) return out;
  std::stringstream ss;
  ss << in.rdbuf();
  boost::system::error_code ec;
  bj::value doc = bj::parse(ss.str(), ec);
  if (ec || !doc.is_object()) {
    log::get("korvel::desktop")->warn("[desktop] ignoring unreadable window state file {}", path);
    return out;
  }
  for (const auto& [label, v] : doc.get_object()) {
    if (!v.is_object()) continue;
    const auto& o = v.get_object();
    auto w = int_of(o, "width"), h = int_of(o, "height");
    if (!w || !h || *w <= 0 || *h <= 0) continue;
    WindowGeometry g;
    g.width = *w;
    g.height = *h;
    g.x = int_of(o, "x");
    g.y = int_of(o, "y");
    // A position needs both coordinates; with only one usable, neither is kept.
    if (!g.x || !g.y) g.x = g.y = std::nullopt;
    g.maximized = bool_of(o, "maximized", false);
    g.decorated = bool_of(o, "decorated", true);
    out.emplace(std::string(label), g);
  }
  return out;
}

bool save_window_states(const std::string& path, const WindowStates& states) {
  bj::object doc;
  for (const auto& [label, g] : states) {
    bj::object o;
    o["width"] = g.width;
    o["height"] = g.height;
    if (g.x && g.y) {
      o["x"] = *g.x;
      o["y"] = *g.y;
    }
    o["maximized"] = g.maximized;
    o["decorated"] = g.decorated;
    doc[label] = std::move(o);
  }
  std::error_code ec;
  // The result is not tested here: if the folder is missing, opening the temporary file fails and
  // is reported below.
  fs::create_directories(fs::path(path).parent_path(), ec);
  // A sibling lies in the same folder, so the rename can replace the old file in one step.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << json::to_text(doc) << '\n';
    // Buffered data may fail only when written out, so flush before testing the stream. The
    // enclosing block closes the file before the rename.
    out.flush();
    if (!out) {
      log::get("korvel::desktop")->warn("[desktop] could not write window state file {}", tmp);
      return false;
    }
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    log::get("korvel::desktop")->warn("[desktop] could not save window state: {}", ec.message());
    // Reuses `ec`, so the rename's message has to be logged first.
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

} // namespace korvel::desktop
