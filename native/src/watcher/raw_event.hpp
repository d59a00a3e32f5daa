#pragma once
// What the file-system watching layer hands to a game's watcher task.
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace korvel::watcher {

// Kinds of raw change. Finer detail (which syscall, which flags) is not kept.
enum class RawKind { Any, Access, Create, Modify, Remove, Other };

struct RawEvent {
  RawKind kind = RawKind::Other;
  std::vector<std::filesystem::path> paths; // absolute
};

struct RawError {
  // The watched folder itself went away (deleted, moved or unmounted): the watcher
  // can report nothing more, and nothing under it may be taken for a user's delete.
  bool root_gone = false;
  std::string message;
};

using RawItem = std::variant<RawEvent, RawError>;

} // namespace korvel::watcher
