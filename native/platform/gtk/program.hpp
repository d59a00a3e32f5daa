#pragma once
// The desktop program's whole run, from crash reporting to the end of the GTK loop.
// `korvel` is nothing but this; the window benchmark runs the same start-up and only
// adds its observer once the setup hook is done.
#include "gtk/shell.hpp"

#include <functional>
#include <string>

namespace korvel::gtk {

// What a build of the program other than `korvel` itself changes (the loopback build
// for local development and the window tests); `korvel` uses the defaults.
struct ProgramVariant {
  std::string instance_dir;   // single-instance folder; "" : the default one
  std::string webview_suffix; // appended to the web view's data folder name
  // Last say on the shell's options (app scheme server, automation), before the shell.
  std::function<void(ShellOptions&)> adjust;
};

// Runs the program and answers its exit status. `after_setup` runs on the GTK thread
// right after the setup hook, before the loop starts (nothing in normal runs).
int run_desktop_program(int argc, char** argv, const std::function<void(Shell&)>& after_setup = {});
int run_desktop_program(int argc, char** argv, const ProgramVariant& variant,
                        const std::function<void(Shell&)>& after_setup = {});

} // namespace korvel::gtk
