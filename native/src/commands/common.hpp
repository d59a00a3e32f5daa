#pragma once
// Steps that many commands share.
#include "store/store.hpp"

#include <string>

namespace korvel::commands {

// The game's link; throws "Game {} is not linked" when it has none (a store failure
// passes through with the store's text).
store::GameLink require_link(store::Store& store, const std::string& game_id);

} // namespace korvel::commands
