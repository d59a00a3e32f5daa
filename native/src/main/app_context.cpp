/*
 * Turns the JSON document and icon linked into the program into one AppContext, and answers
 * questions about it. app_context runs inner once and keeps the result; inner reads the
 * configuration first, because the package name and version come from it, then the grants, updater
 * names, icon and asset table. A missing key throws, so a faulty document stops the build of the
 * context instead of leaving defaults. Add-on settings stay raw JSON and are read anew by each
 * accessor.
 */
#include "main/app_context.hpp"

#include "core/embedded.hpp"
#include "main/asset_server.hpp"
#include "main/startup.hpp"

#include <boost/json.hpp>

#include <charconv>
#include <stdexcept>

// C linkage keeps these names unmangled so that they match the symbols of the linked data. The
// arrays have no size here, so each one needs its end symbol to give a length.
extern "C" const unsigned char korvel_app_context[];
extern "C" const unsigned char korvel_app_context_end[];
extern "C" const unsigned char korvel_window_icon[];
extern "C" const unsigned char korvel_window_icon_end[];

namespace korvel::main {
namespace bj = boost::json;
namespace {

uint64_t number(std::string_view s) {
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first non-digit, so the end check rejects "3a"; an overflowing value
  // sets ec. Leading zeros are refused: "0" passes, "07" throws.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty() || (s.size() > 1 && s[0] == '0')) {
    throw std::invalid_argument("not a semantic version number: " + std::string(s));
  }
  return v;
}

std::string str(const bj::object& o, std::string_view key) { return std::string(o.at(key).as_string()); }

WindowConfig window_from(const bj::object& w) {
  WindowConfig c;
  c.label = str(w, "label");
  c.create = w.at("create").as_bool();
  c.url = str(w, "url");
  c.title = str(w, "title");
  c.width = w.at("width").to_number<double>();
  c.height = w.at("height").to_number<double>();
  c.min_width = w.at("minWidth").to_number<double>();
  c.min_height = w.at("minHeight").to_number<double>();
  c.drag_drop_enabled = w.at("dragDropEnabled").as_bool();
  c.hidden_title = w.at("hiddenTitle").as_bool();
  c.use_https_scheme = w.at("useHttpsScheme").as_bool();
  const auto& rgba = w.at("backgroundColor").as_array();
  // Fewer than four components make at throw; further ones are ignored.
  for (size_t i = 0; i < 4; ++i) c.background_color[i] = static_cast<uint8_t>(rgba.at(i).to_number<int>());
  return c;
}

Config config_from(const bj::object& o) {
  Config c;
  c.product_name = str(o, "productName");
  c.version = str(o, "version");
  c.identifier = str(o, "identifier");
  c.native_version = str(o, "nativeVersion");
  c.app_scheme = str(o, "appScheme");
  const auto& app = o.at("app").as_object();
  for (const auto& w : app.at("windows").as_array()) c.windows.push_back(window_from(w.as_object()));
  c.csp = str(app.at("security").as_object(), "csp");
  const auto& build = o.at("build").as_object();
  c.dev_url = str(build, "devUrl");
  c.frontend_dist = str(build, "frontendDist");
  for (const auto& i : o.at("bundle").at("icon").as_array()) c.bundle_icons.emplace_back(i.as_string());
  // Copied without checking its shape. A missing updater or deep-link setting therefore shows up
  // as an exception from the accessor that reads it, not here.
  c.plugins = o.at("plugins").as_object();
  return c;
}

} // namespace

SemVer SemVer::parse(std::string_view text) {
  SemVer v;
  auto rest = text;
  // The build part is cut off before the pre-release part is sought, since build text may itself
  // hold a '-': "1.2.3+a-b" has build "a-b" and no pre-release. Both must be gone before the dots
  // are counted, as in "1.0.0-rc.1".
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = std::string(rest.substr(plus + 1));
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(rest.substr(dash + 1));
    rest = rest.substr(0, dash);
  }
  auto d1 = rest.find('.');
  auto d2 = d1 == std::string_view::npos ? d1 : rest.find('.', d1 + 1);
  if (d2 == std::string_view::npos || rest.find('.', d2 + 1) != std::string_view::npos) {
    throw std::invalid_argument("not a semantic version: " + std::string(text));
  }
  v.major = number(rest.substr(0, d1));
  v.minor = number(rest.substr(d1 + 1, d2 - d1 - 1));
  v.patch = number(rest.substr(d2 + 1));
  return v;
}

std::string SemVer::text() const {
  auto s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

const WindowConfig& AppContext::main_window() const {
  for (const auto& w : config.windows) {
    if (w.label == "main") return w;
  }
  throw std::logic_error("the configuration has no window entry labelled \"main\"");
}

std::vector<std::string> AppContext::update_endpoints() const {
  std::vector<std::string> out;
  for (const auto& e : config.plugins.at("updater").at("endpoints").as_array()) out.emplace_back(e.as_string());
  return out;
}

std::vector<std::string> AppContext::update_urls() const {
  auto fill = [](std::string s, std::string_view name, std::string_view value) {
    // The search resumes after the inserted value, so a value containing its own placeholder
    // cannot loop forever. With target "linux" and arch "x86_64", "{{target}}-{{arch}}" becomes
    // "linux-x86_64".
    for (auto at = s.find(name); at != std::string::npos; at = s.find(name, at + value.size())) {
      s.replace(at, name.size(), value);
    }
    return s;
  };
  auto out = update_endpoints();
  for (auto& url : out) {
    url = fill(fill(fill(url, "{{target}}", update_target), "{{arch}}", update_arch), "{{current_version}}",
               config.version);
  }
  return out;
}

std::string AppContext::updater_pubkey() const {
  return std::string(config.plugins.at("updater").at("pubkey").as_string());
}

std::vector<std::string> AppContext::deep_link_schemes() const {
  std::vector<std::string> out;
  for (const auto& s : config.plugins.at("deep-link").at("desktop").at("schemes").as_array()) {
    out.emplace_back(s.as_string());
  }
  return out;
}

bool AppContext::allows(std::string_view command_key, std::string_view window, bool local_page) const {
  auto it = grants.find(std::string(command_key));
  // Refusal is the default: an unknown command or a page that is not local ends here, and
  // otherwise one local grant naming exactly this window is needed.
  if (it == grants.end() || !local_page) return false;
  for (const auto& g : it->second) {
    for (const auto& w : g.windows) {
      if (g.local && w == window) return true;
    }
  }
  return false;
}

AppContext inner() {
  auto doc = bj::parse(embedded_bytes(korvel_app_context, korvel_app_context_end)).as_object();
  AppContext ctx;
  ctx.config = config_from(doc.at("config").as_object());
  const auto& pkg = doc.at("config").at("package").as_object();
  ctx.package.name = ctx.config.product_name;
  ctx.package.version = SemVer::parse(ctx.config.version);
  ctx.package.authors = str(pkg, "authors");
  ctx.package.description = str(pkg, "description");
  ctx.package.native_name = str(pkg, "nativeName");
  for (const auto& [key, entries] : doc.at("grants").as_object()) {
    // The entry is created even when its list is empty; allows then finds the key but no grant,
    // and still refuses.
    auto& list = ctx.grants[std::string(key)];
    for (const auto& e : entries.as_array()) {
      Grant g;
      g.local = e.at("context").as_string() == "local";
      for (const auto& w : e.at("windows").as_array()) g.windows.emplace_back(w.as_string());
      for (const auto& w : e.at("webviews").as_array()) g.webviews.emplace_back(w.as_string());
      list.push_back(std::move(g));
    }
  }
  for (const auto& m : doc.at("permissionManifests").as_array()) ctx.permission_manifests.emplace_back(m.as_string());
  ctx.update_target = str(doc.at("updater").as_object(), "target");
  ctx.update_arch = str(doc.at("updater").as_object(), "arch");
  // A view into the linked icon bytes, not a copy, so it stays valid for the whole run. The size
  // check below expects 32 * 32 * 4 = 4096 bytes.
  ctx.default_window_icon = embedded_bytes(korvel_window_icon, korvel_window_icon_end);
  if (ctx.default_window_icon.size() != 32 * 32 * 4) throw std::runtime_error("default window icon is not 32x32 RGBA");
  // This also parses the table, so a malformed one fails the context build. embedded_assets must
  // not call app_context in turn, because that object is still being initialised at this point.
  ctx.assets = &embedded_assets();
  return ctx;
}

const AppContext& app_context() {
  // Built once, on the start-up's large-stack thread; its failures end the process.
  static const AppContext context = build_on_context_thread(inner);
  return context;
}

} // namespace korvel::main
