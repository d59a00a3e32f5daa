#include "main/startup.hpp"

namespace korvel::main {

void register_initial_state(App&) {}

void run_setup_hook(App&) {}

} // namespace korvel::main
