#pragma once
// WebDriver automation of the main window, for the window tests. Only korvel-loopback
// links this: the `korvel` program never allows automation.
//
// A test starts the program with `--automation` and WEBKIT_INSPECTOR_SERVER set to a
// loopback address; WebKitWebDriver --target=<that address> then opens sessions on the
// main window's web view (it was made as controlled by automation).
// KORVEL_TEST_PROXY=http://127.0.0.1:<port> sends requests outside loopback there.
#include "gtk/shell.hpp"

#include <string>
#include <string_view>

namespace korvel::loopback {

// "127.0.0.1:<port>" with a port in 1..65535, nothing else.
bool is_loopback_endpoint(std::string_view address);

// "http://127.0.0.1:<port>" with a port as above, nothing else.
bool is_loopback_proxy(std::string_view url);

// Makes the shell allow automation and hand the main web view to each session. With a
// `guard_proxy` (a loopback proxy URL; "" for none), every request to a host other
// than 127.0.0.1, localhost or ::1 goes to that proxy, where the tests see and refuse it.
void enable_automation(gtk::ShellOptions& options, std::string guard_proxy = {});

} // namespace korvel::loopback
