#pragma once
// The folders the user chose in the native folder picker during this run. Only
// these (besides the default and the stored root) may become the workspace root, so
// the page cannot point the mirror at an arbitrary folder. Never stored.
#include "core/guarded.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace korvel::commands {

// A path in the form in which two spellings of one path compare equal: components
// split at "/", empty and "." components dropped, a leading "/" kept. Letter case
// counts and nothing is resolved on disk.
std::string path_key(std::string_view path);

// True when `a` and `b` name the same path in the sense of path_key.
inline bool same_path(std::string_view a, std::string_view b) { return path_key(a) == path_key(b); }

class PickedFolders {
public:
  using Set = std::set<std::string>; // path_key forms

  Guarded<Set>& folders() { return folders_; }

  // Remembers a chosen folder (poisoned lock: throws its error).
  void add(std::string_view path) { folders_.lock()->insert(path_key(path)); }

private:
  Guarded<Set> folders_;
};

// Whether `path` may become the workspace root: absolute, no ".." component, and
// equal (as a path) to the default root, the stored root or a picked folder.
bool workspace_root_allowed(std::string_view path, const std::optional<std::string>& default_root,
                            const std::optional<std::string>& stored_root, const PickedFolders::Set& picked);

} // namespace korvel::commands
