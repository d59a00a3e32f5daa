/*
 * Looks up a game's link and turns a missing one into an error for the caller.
 */
#include "commands/common.hpp"

#include <fmt/format.h>

namespace korvel::commands {

store::GameLink require_link(store::Store& store, const std::string& game_id) {
  auto link = store.get_link(game_id);
  if (!link) throw Error(fmt::format("Game {} is not linked", game_id));
  return std::move(*link);
}

} // namespace korvel::commands
