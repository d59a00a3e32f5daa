/*
 * Starts helper programs without a shell and collects their exit status. A successful start
 * returns the child's process id, which is then passed to reap_in_background, whose detached
 * thread waits for the child so that it does not stay a zombie.
 */
#include "core/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace korvel::process {

pid_t start(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::system_error(EINVAL, std::generic_category());
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // These pointers borrow argv's strings, which must stay alive until the spawn call returns.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The helper's standard output joins our standard error, keeping its text out of our standard
  // output.
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A fresh process group: a terminal's Ctrl-C aimed at us does not reach the helper.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);

  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error code instead of setting errno.
  if (rc != 0) throw std::system_error(rc, std::generic_category());
  return pid;
}

void reap_in_background(pid_t pid, std::function<void(bool)> on_exit) {
  std::thread([pid, on_exit = std::move(on_exit)] {
    int status = 0;
    pid_t r;
    do { r = waitpid(pid, &status, 0); } while (r < 0 && errno == EINTR);
    bool ok = r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Runs on the detached thread; an exception escaping the callback would terminate the process.
    if (on_exit) on_exit(ok);
  }).detach();
}

} // namespace korvel::process
