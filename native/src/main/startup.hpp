#pragma once
#include "core/app.hpp"
#include "main/dispatcher.hpp"

namespace korvel::main {

// Registers the managed state that exists before the application is built.
void register_initial_state(App& app);

// The setup hook: runs once when the backend's event loop is ready. Opens the state
// store and creates the shared managers, in their fixed order.
void run_setup_hook(App& app);

} // namespace korvel::main
