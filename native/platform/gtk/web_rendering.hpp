#pragma once
// How the web engine paints page content on this machine. Without a graphics device the
// engine's GL is a software rasterizer: painting pages through it is slower, and holds
// more memory, than the engine's own CPU painter. The GL stays in use for WebGL and for
// putting the painted layers together, so games play as before.
#include <optional>
#include <string>

namespace korvel::gtk {

// The engine's switch for CPU painting; the web processes inherit it from the program.
inline constexpr const char* kCpuPaintingEnv = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

struct RenderingFacts {
  std::optional<std::string> cpu_painting; // the engine's switch, when the user set it
  std::optional<std::string> software_gl;  // LIBGL_ALWAYS_SOFTWARE
  bool graphics_device = false;            // a DRM render node or a vendor GPU device
};

// True when the program should turn CPU painting on: the GL can only be software and
// the user has not chosen either way.
bool paint_on_cpu(const RenderingFacts& facts);

// The facts of this process and machine; `dev` is the device folder.
RenderingFacts rendering_facts(const std::string& dev = "/dev");

// Turns CPU painting on where paint_on_cpu says so; true when it did. Changes the
// environment: call before any thread starts.
bool choose_web_rendering(const RenderingFacts& facts);

} // namespace korvel::gtk
