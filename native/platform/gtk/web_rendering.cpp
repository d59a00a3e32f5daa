#include "gtk/web_rendering.hpp"

#include "core/ascii.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace korvel::gtk {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The graphics library's reading of a yes/no variable: anything else means no.
bool says_yes(const std::optional<std::string>& value) {
  if (!value) return false;
  const std::string v = ascii_lower(*value);
  return v == "1" || v == "true" || v == "yes" || v == "y";
}

bool digits_after(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Any entry of `dir` named `prefix` and a number.
bool has_numbered(const fs::path& dir, std::string_view prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (digits_after(it->path().filename().string(), prefix)) return true;
  return false;
}

} // namespace

bool paint_on_cpu(const RenderingFacts& facts) {
  if (facts.cpu_painting) return false;
  return !facts.graphics_device || says_yes(facts.software_gl);
}

RenderingFacts rendering_facts(const std::string& dev) {
  RenderingFacts facts;
  facts.cpu_painting = env(kCpuPaintingEnv);
  facts.software_gl = env("LIBGL_ALWAYS_SOFTWARE");
  // Open drivers give each GPU a render node; the vendor driver without kernel mode
  // setting gives only its own numbered devices.
  facts.graphics_device = has_numbered(fs::path(dev) / "dri", "renderD") || has_numbered(dev, "nvidia");
  return facts;
}

bool choose_web_rendering(const RenderingFacts& facts) {
  if (!paint_on_cpu(facts)) return false;
  return setenv(kCpuPaintingEnv, "1", 0) == 0;
}

} // namespace korvel::gtk
