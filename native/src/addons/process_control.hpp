#pragma once
// Ending or restarting the whole program, as the page's process commands ask. The
// backend that owns the event loop implements it and registers it as managed state;
// without one (headless) the commands answer an error.
namespace korvel::addons {

class ProcessControl {
public:
  virtual ~ProcessControl() = default;
  // Leaves the event loop; the process then exits with `code`.
  virtual void exit(int code) = 0;
  // Leaves the event loop and starts the program again in this process, after the
  // single-instance lock is let go, so exactly one window comes back.
  virtual void restart() = 0;
};

} // namespace korvel::addons
