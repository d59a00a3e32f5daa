#pragma once
// WebDriver automation of the main window, for the window tests. Only korvel-loopback
// links this: the `korvel` program never allows automation.
//
// A test starts the program with `--automation` and WEBKIT_INSPECTOR_SERVER set to a
// loopback address; WebKitWebDriver --target=<that address> then opens sessions on the
// main window's web view (it was made as controlled by automation).
#include "gtk/shell.hpp"

#include <string_view>

namespace korvel::loopback {

// "127.0.0.1:<port>" with a port in 1..65535, nothing else.
bool is_loopback_endpoint(std::string_view address);

// Makes the shell allow automation and hand the main web view to each session.
void enable_automation(gtk::ShellOptions& options);

} // namespace korvel::loopback
