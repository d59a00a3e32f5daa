#pragma once
// Remembered window geometry: size, position, maximised state and decorations of
// each window by label. Visibility and full screen are deliberately not remembered.
#include <map>
#include <optional>
#include <string>

namespace korvel::desktop {

struct WindowGeometry {
  int width = 0;
  int height = 0;
  std::optional<int> x; // position, when the window system reported one
  std::optional<int> y;
  bool maximized = false;
  bool decorated = true;
  bool operator==(const WindowGeometry&) const = default;
};

using WindowStates = std::map<std::string, WindowGeometry>;

// The state file under the user's config folder.
std::string window_state_path(const std::string& config_dir);

// Reads the file; a missing or unreadable file, or entries with nonsense sizes, give
// nothing rather than an error (the window then opens as configured).
WindowStates load_window_states(const std::string& path);

// Writes the file through a temporary sibling renamed over it, so a crash never
// leaves half a file. Returns false (and logs) on failure.
bool save_window_states(const std::string& path, const WindowStates& states);

} // namespace korvel::desktop
