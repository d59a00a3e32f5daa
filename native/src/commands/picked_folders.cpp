/*
 * Decides from the text alone, without touching the disk, whether a path may become the workspace
 * root, comparing path_key forms on both sides.
 */
#include "commands/picked_folders.hpp"

namespace korvel::commands {

std::string path_key(std::string_view path) {
  std::string key;
  if (!path.empty() && path.front() == '/') key.push_back('/');
  size_t i = 0;
  // The `<=` allows one last empty part after a trailing "/", which is dropped like the others:
  // "/a//./b/" gives "/a/b".
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(i, slash - i);
    if (!part.empty() && part != ".") {
      if (!key.empty() && key.back() != '/') key += '/';
      key += part;
    }
    i = slash + 1;
  }
  return key;
}

namespace {

bool has_parent_component(std::string_view path) {
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    if (path.substr(i, slash - i) == "..") return true;
    i = slash + 1;
  }
  return false;
}

} // namespace

bool workspace_root_allowed(std::string_view path, const std::optional<std::string>& default_root,
                            const std::optional<std::string>& stored_root, const PickedFolders::Set& picked) {
  if (path.empty() || path.front() != '/') return false;
  // path_key keeps ".." as an ordinary component, so without this check a stored root spelled with
  // one would match itself and pass.
  if (has_parent_component(path)) return false;
  const std::string key = path_key(path);
  if (default_root && path_key(*default_root) == key) return true;
  if (stored_root && path_key(*stored_root) == key) return true;
  return picked.count(key) > 0;
}

} // namespace korvel::commands
