#include "main/startup.hpp"

#include "commands/picked_folders.hpp"

namespace korvel::main {

void register_initial_state(App& app) {
  // Registered empty; only the folder picker adds to it.
  app.state().manage(std::make_shared<commands::PickedFolders>());
}

void run_setup_hook(App&) {}

} // namespace korvel::main
