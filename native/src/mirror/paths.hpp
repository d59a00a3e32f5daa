#pragma once
// Wire paths (project-relative UTF-8 text, components joined by "/") to absolute paths
// under a mirror folder and back, with the checks that keep outside input inside it.
//
// safe_join checks text only. To actually touch a file below a mirror folder without
// following a symbolic link planted there, go through mirror/beneath.hpp.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::mirror {
namespace fs = std::filesystem;

// root + the checked components of `rel`. Throws korvel::Error with "empty path",
// "absolute path rejected" or the message of check_component.
fs::path safe_join(const fs::path& root, std::string_view rel);

// The test of one component; nullopt when it passes, else the message. `strict` adds
// the portability checks for folder names that must also work on other systems
// (messages beginning with "unsupported_name:").
std::optional<std::string> component_error(std::string_view name, bool strict);
// Throwing form of component_error (korvel::Error with the message).
void check_component(std::string_view name, bool strict);

// The wire path of `path` under `root`, or none (outside, equal to root, a name that
// is not UTF-8). Works when the two differ only by symbolic links on the way, and for
// files that no longer exist.
std::optional<std::string> relpath_posix(const fs::path& root, const fs::path& path);

// Helpers of relpath_posix.
fs::path strip_verbatim(const fs::path& path);
std::optional<std::string> components_to_wire(const fs::path& rel);
fs::path canonicalize_lenient(const fs::path& path);

} // namespace korvel::mirror
