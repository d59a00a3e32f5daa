#pragma once
// Starting helper programs (the file manager, xdg-open) without a shell: the
// arguments reach the program exactly as given, whatever characters they hold.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace korvel::process {

// Starts argv[0], looked up on PATH, with `argv`. Its stdin reads /dev/null and its
// stdout goes to our stderr: our stdout may be a protocol channel (the headless
// driver) that a helper's chatter must never corrupt. Throws std::system_error when
// the program cannot be started (not found, not executable, ...).
pid_t start(const std::vector<std::string>& argv);

// Waits for `pid` on a background thread so it never lingers as a zombie; then calls
// `on_exit` (when given) on that thread with true when it exited with status 0.
void reap_in_background(pid_t pid, std::function<void(bool succeeded)> on_exit = {});

} // namespace korvel::process
