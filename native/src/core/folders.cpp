/*
 * Works out the user's folders from environment variables, the password database and the
 * user-dirs.dirs file. Nothing is cached, so each call reads its sources again, and the resulting
 * paths are not checked for existence. Lookups end in a default path, so a missing variable or
 * file is not an error.
 */
#include "core/ports.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace korvel {
namespace {

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // Only an absolute path counts; an unset, empty or relative value gives the fallback.
  return (v && *v == '/') ? std::string(v) : fallback;
}

std::string home_dir() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (auto* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// Reads XDG_<NAME>_DIR from user-dirs.dirs the way xdg-user-dir does: a value of
// "$HOME/..." or an absolute path; a value equal to $HOME means "not set".
std::string user_dir(const std::string& name, const std::string& fallback_leaf) {
  const std::string home = home_dir();
  const std::string config = env_or("XDG_CONFIG_HOME", home + "/.config");
  // If the file cannot be opened, the loop ends at once and the default applies.
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_" + name + "_DIR=";
  while (std::getline(in, line)) {
    auto start = line.find_first_not_of(" \t");
    // The key must come first after any blanks, which also skips lines commented out with '#'.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    std::string path;
    // Drops the five characters of $HOME: with home /home/u, "$HOME/Docs" becomes /home/u/Docs.
    if (value.rfind("$HOME", 0) == 0) path = home + value.substr(5);
    else if (!value.empty() && value[0] == '/') path = value;
    else continue;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == home) break; // disabled folder: use the default
    return path;
  }
  return home + "/" + fallback_leaf;
}

class XdgFolders : public Folders {
public:
  std::string home() override { return home_dir(); }
  std::string documents() override { return user_dir("DOCUMENTS", "Documents"); }
  std::string downloads() override { return user_dir("DOWNLOAD", "Downloads"); }
  std::string data_dir() override { return env_or("XDG_DATA_HOME", home_dir() + "/.local/share"); }
  std::string config_dir() override { return env_or("XDG_CONFIG_HOME", home_dir() + "/.config"); }
};

} // namespace

std::unique_ptr<Folders> make_xdg_folders() { return std::make_unique<XdgFolders>(); }

} // namespace korvel
