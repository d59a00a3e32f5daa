#pragma once
// One running instance per user: the first launch listens on a Unix socket in a
// private folder of the user's runtime directory; a later launch hands its arguments
// and working directory to it over that socket and ends. Both sides check that the
// peer runs as the same user.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace korvel::desktop {

struct Handover {
  std::vector<std::string> args;
  std::string cwd;
};

// $XDG_RUNTIME_DIR/korvel, or /tmp/korvel-<uid> without a runtime directory.
std::string default_instance_dir();

class SingleInstance {
public:
  enum class Claim {
    Primary,    // this process is the running instance: call serve()
    HandedOver, // another instance runs and has our arguments: exit
    Failed      // another instance holds the lock but could not be reached
  };

  explicit SingleInstance(std::string dir);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Becomes the running instance or hands `handover` to it. An unusable folder (not
  // ours, or open to others) is reported in error() and the process runs alone.
  Claim claim(const Handover& handover);

  // Accepts later launches on a thread of its own; `on_launch` runs on that thread
  // for each one from the same user.
  void serve(std::function<void(Handover)> on_launch);

  // Stops accepting launches (waits for a hand-over in progress). Idempotent.
  void stop();

  // Stops, removes the socket and lets go of the lock, so that a program started
  // next (a restart) becomes the running instance. Idempotent.
  void release();

  const std::string& error() const { return error_; }
  std::string socket_path() const { return dir_ + "/instance.sock"; }

private:
  bool prepare_dir();
  Claim hand_over(const Handover& handover);
  void accept_loop();
  void serve_one(int fd);

  std::string dir_;
  std::string error_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::function<void(Handover)> on_launch_;
  std::thread thread_;
};

} // namespace korvel::desktop
