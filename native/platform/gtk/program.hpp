#pragma once
// The desktop program's whole run, from crash reporting to the end of the GTK loop.
// `korvel` is nothing but this; the window benchmark runs the same start-up and only
// adds its observer once the setup hook is done.
#include "gtk/shell.hpp"

#include <functional>

namespace korvel::gtk {

// Runs the program and answers its exit status. `after_setup` runs on the GTK thread
// right after the setup hook, before the loop starts (nothing in normal runs).
int run_desktop_program(int argc, char** argv, const std::function<void(Shell&)>& after_setup = {});

} // namespace korvel::gtk
