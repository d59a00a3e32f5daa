/*
 * Starts a child program on three pipes and turns its line-based output into answers and events
 * that a test can wait for. The constructor spawns the child and starts one reader thread for each
 * output stream; the readers fill the shared containers under mutex_ and signal cv_. Requests go
 * out on the calling thread, and the blocking waits go through wait_for, which gives up on a
 * deadline or once both streams have closed. wait_exit reaps the child and caches its status, and
 * the destructor relies on that to know whether there is still a process to kill.
 */
#include "support/headless_process.hpp"
#include "support/time_scale.hpp"

#include "core/json.hpp"
#include "support/temp_dir.hpp"

#include <boost/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace korvel::test {
namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Kept unscaled; default_timeout applies the scale on each read, so a changed value is never
// scaled twice.
std::atomic<long long> g_default_timeout_ms{20000};

// Variables of the program itself that a test must set explicitly if it wants them.
const char* const kDroppedVars[] = {"KORVEL_LOG", "KORVEL_LOG_STYLE", "KORVEL_CRASH_DSN"};

// The text form keeps ids of different JSON types apart: the number 7 gives 7, while the string
// gives "7" with its quotes.
std::string id_key(const bj::value& id) { return json::to_text(id); }

// Keeps the end, where the last messages before a failure are: 5000 bytes become "..." plus the
// final 4000.
std::string tail(const std::string& s, size_t n = 4000) { return s.size() <= n ? s : "..." + s.substr(s.size() - n); }

} // namespace

HeadlessProcess::Env HeadlessProcess::isolated_env(const TempDir& root) {
  Env env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv(*e);
    // Only the first '=' separates, so "A=b=c" gives the key A and the value "b=c".
    auto eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    env.emplace(std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1)));
  }
  for (const char* v : kDroppedVars) env.erase(v);
  env["HOME"] = root.sub("home");
  env["XDG_DATA_HOME"] = root.sub("home/.local/share");
  env["XDG_CONFIG_HOME"] = root.sub("home/.config");
  return env;
}

std::string HeadlessProcess::bin_path(std::string_view program) {
  // A variable that is set but empty counts as unset.
  if (const char* dir = std::getenv("KORVEL_BIN_DIR"); dir && *dir) return (fs::path(dir) / program).string();
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / program).string();
}

void HeadlessProcess::set_default_timeout(std::chrono::milliseconds t) { g_default_timeout_ms = t.count(); }
std::chrono::milliseconds HeadlessProcess::default_timeout() {
  return scaled(std::chrono::milliseconds(g_default_timeout_ms.load()));
}

HeadlessProcess::HeadlessProcess(const Env& env, std::vector<std::string> args, std::string program) {
  // A write to a child that has died must fail with EPIPE, not kill the test.
  signal(SIGPIPE, SIG_IGN);
  const std::string path = program.find('/') == std::string::npos ? bin_path(program) : program;

  int in[2], out[2], err[2];
  // Close-on-exec leaves the child only the copies made by dup2 below. Were it to inherit the
  // write end of its own stdin, it would never see EOF after close_stdin.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::system_error(errno, std::generic_category(), "pipe2");

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);

  std::vector<std::string> argv_s{path};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argv_s, so that vector must be complete before the first is taken
  // and stay unchanged until the spawn; env_s and envp follow the same rule.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s;
  for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  // posix_spawn does not search PATH, which is why a bare program name was resolved first. It
  // returns the error number instead of setting errno, so rc goes into the exception.
  int rc = posix_spawn(&pid_, path.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its copies of the child's ends: while it held out[1] or err[1], the
  // readers would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The destructor does not run when a constructor throws, so the remaining ends are closed by
  // hand here, before any thread exists.
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    throw std::system_error(rc, std::generic_category(), "cannot start " + path);
  }
  stdin_fd_ = in[1];
  out_thread_ = std::thread([this, fd = out[0]] { read_loop(fd, true); });
  err_thread_ = std::thread([this, fd = err[0]] { read_loop(fd, false); });
}

HeadlessProcess::~HeadlessProcess() {
  close_stdin();
  // A cached status means the pid has been reaped and may belong to another process by now, so it
  // must not be signalled.
  if (!exit_status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int st;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {}
  }
  {
    std::lock_guard l(mutex_);
    // Killing the child need not end the streams, since a process it started can still hold the
    // pipes open. The flag lets the joins below finish anyway.
    stop_readers_ = true;
  }
  if (out_thread_.joinable()) out_thread_.join();
  if (err_thread_.joinable()) err_thread_.join();
}

void HeadlessProcess::read_loop(int fd, bool is_stdout) {
  std::string buf;
  char chunk[65536];
  for (;;) {
    {
      std::lock_guard l(mutex_);
      if (stop_readers_) break;
    }
    pollfd p{fd, POLLIN, 0};
    // The 100 ms limit makes an idle reader come back to check stop_readers_.
    int r = poll(&p, 1, 100);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) continue;
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!is_stdout) {
      std::lock_guard l(mutex_);
      stderr_.append(chunk, static_cast<size_t>(n));
      cv_.notify_all();
      continue;
    }
    // Only the new bytes are searched: an answer carrying a whole file arrives in
    // hundreds of reads.
    size_t from = buf.size();
    buf.append(chunk, static_cast<size_t>(n));
    size_t start = 0, pos;
    // Whatever is left in buf from earlier reads holds no newline. With "ab" kept and "c\nd" read,
    // the search starts at 2, finds the newline at 3, delivers "abc" and leaves "d".
    while ((pos = buf.find('\n', from)) != std::string::npos) {
      on_stdout_line(buf.substr(start, pos - start));
      start = from = pos + 1;
    }
    buf.erase(0, start);
  }
  close(fd);
  std::lock_guard l(mutex_);
  if (is_stdout) {
    if (!buf.empty()) unexpected_.push_back(buf); // a last line without its newline
    // Set only after the last bytes are stored, so a waiter that sees both streams closed knows
    // nothing more will come.
    stdout_closed_ = true;
  } else {
    stderr_closed_ = true;
  }
  cv_.notify_all();
}

// Sorts a line into event, answer or unexpected, testing for an event first. Parsing happens
// before the lock is taken, so a huge answer does not hold up waiting threads, and text that is
// not JSON sets ec instead of throwing.
void HeadlessProcess::on_stdout_line(std::string line) {
  boost::system::error_code ec;
  bj::value v = bj::parse(line, ec);
  std::lock_guard l(mutex_);
  // The history keeps only the head of a long line: a benchmark sends many whole files.
  lines_.push_back(line.size() <= kHistoryLineMax ? line : line.substr(0, kHistoryLineMax) + "...");
  if (!ec && v.is_object()) {
    auto& o = v.get_object();
    const bj::value* ev = o.if_contains("event");
    if (ev && ev->is_string() && o.contains("payload")) {
      Event e{std::string(ev->get_string()), o.at("payload"), line};
      pending_events_.push_back(e);
      all_events_.push_back(std::move(e));
      cv_.notify_all();
      return;
    }
    const bj::value* ok = o.if_contains("ok");
    if (o.contains("id") && ok && ok->is_bool()) {
      Answer a;
      a.id = o.at("id");
      a.ok = ok->get_bool();
      if (a.ok) {
        if (bj::value* val = o.if_contains("value")) a.value = std::move(*val);
      } else if (const bj::value* err = o.if_contains("error"); err && err->is_string()) {
        a.error = std::string(err->get_string());
      }
      std::string key = id_key(a.id);
      // The first answer stays in place; a repeat that arrives before it is taken is only
      // reported.
      if (answers_.count(key)) {
        unexpected_.push_back("second answer: " + line);
      } else {
        a.line = std::move(line);
        answers_.emplace(std::move(key), std::move(a));
      }
      cv_.notify_all();
      return;
    }
  }
  unexpected_.push_back(std::move(line));
  cv_.notify_all();
}

// Locks mutex_ itself, and that mutex is not recursive, so callers must have released it.
void HeadlessProcess::fail(const std::string& what) const {
  std::string err;
  {
    std::lock_guard l(mutex_);
    err = stderr_;
  }
  throw std::runtime_error(what + "\n--- korvel-headless stderr ---\n" + tail(err));
}

// Needs the lock held on entry, and returns with it still held, so the caller can take what pred
// found before another thread does. pred is tested before the closed flags, so an answer that came
// just before the child ended still counts. One closed stream is not enough to give up, as the
// other may yet deliver.
template <class Pred>
void HeadlessProcess::wait_for(std::unique_lock<std::mutex>& lock, std::optional<std::chrono::milliseconds> timeout,
                               const std::string& what, Pred pred) {
  // Fixed once, so wake-ups for unrelated lines do not extend the wait.
  const auto deadline = Clock::now() + timeout.value_or(default_timeout());
  while (!pred()) {
    if (stdout_closed_ && stderr_closed_) {
      lock.unlock();
      fail("korvel-headless ended before " + what);
    }
    if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && !pred()) {
      lock.unlock();
      fail("timed out waiting for " + what);
    }
  }
}

void HeadlessProcess::send_line(std::string_view line) {
  // Written as it is, then its newline: a request carrying a whole file is not copied.
  for (std::string_view data : {line, std::string_view("\n")}) {
    size_t off = 0;
    while (off < data.size()) {
      ssize_t n = write(stdin_fd_, data.data() + off, data.size() - off);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(std::string("cannot write to korvel-headless: ") + std::strerror(errno));
      // A pipe may accept only part of the data, so the loop resumes at the first unwritten byte.
      off += static_cast<size_t>(n);
    }
  }
}

bj::value HeadlessProcess::send(std::string_view cmd, bj::value args) {
  bj::value id;
  {
    // The lock covers the id only. Held during a write to a full pipe, it would stop the readers,
    // and a child blocked on its own output would then never read the rest.
    std::lock_guard l(mutex_);
    id = next_id_++;
  }
  bj::object msg;
  msg["id"] = id;
  msg["cmd"] = cmd;
  msg["args"] = std::move(args);
  send_line(json::to_text(msg));
  return id;
}

Answer HeadlessProcess::wait_answer(const bj::value& id, std::optional<std::chrono::milliseconds> timeout) {
  const std::string key = id_key(id);
  std::unique_lock l(mutex_);
  wait_for(l, timeout, "the answer of id " + key, [&] { return answers_.count(key) > 0; });
  // Removes the entry, so each answer can be taken once.
  auto node = answers_.extract(key);
  return std::move(node.mapped());
}

Answer HeadlessProcess::call(std::string_view cmd, bj::value args, std::optional<std::chrono::milliseconds> timeout) {
  return wait_answer(send(cmd, std::move(args)), timeout);
}

void HeadlessProcess::set_picker_answer(std::optional<std::string> path) {
  bj::value id;
  {
    std::lock_guard l(mutex_);
    id = next_id_++;
  }
  bj::object msg;
  msg["id"] = id;
  // This key stands in place of "cmd", but the id comes from the same counter, so the
  // acknowledgement arrives through wait_answer like any other.
  msg["control"] = "picker";
  msg["answer"] = path ? bj::value(*path) : bj::value(nullptr);
  send_line(json::to_text(msg));
  Answer a = wait_answer(id);
  if (!a.ok) fail("picker control line refused: " + a.error);
}

Event HeadlessProcess::next_event(std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock l(mutex_);
  wait_for(l, timeout, "the next event", [&] { return !pending_events_.empty(); });
  Event e = std::move(pending_events_.front());
  pending_events_.pop_front();
  return e;
}

Event HeadlessProcess::wait_event(std::string_view name, std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock l(mutex_);
  auto find = [&] {
    for (auto it = pending_events_.begin(); it != pending_events_.end(); ++it)
      if (it->name == name) return it;
    return pending_events_.end();
  };
  wait_for(l, timeout, "the event " + std::string(name), [&] { return find() != pending_events_.end(); });
  // The lock has been held since the predicate succeeded, so the search finds the same entry. With
  // A, B, A pending, waiting for B leaves A, A.
  auto it = find();
  Event e = std::move(*it);
  pending_events_.erase(it);
  return e;
}

std::vector<Event> HeadlessProcess::events() const {
  std::lock_guard l(mutex_);
  return all_events_;
}

std::vector<std::string> HeadlessProcess::stdout_lines() const {
  std::lock_guard l(mutex_);
  return lines_;
}

std::vector<std::string> HeadlessProcess::unexpected_lines() const {
  std::lock_guard l(mutex_);
  return unexpected_;
}

std::string HeadlessProcess::stderr_text() const {
  std::lock_guard l(mutex_);
  return stderr_;
}

void HeadlessProcess::wait_stderr(std::string_view needle, std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock l(mutex_);
  wait_for(l, timeout, "stderr to contain \"" + std::string(needle) + "\"",
           [&] { return stderr_.find(needle) != std::string::npos; });
}

void HeadlessProcess::close_stdin() {
  if (stdin_fd_ >= 0) {
    close(stdin_fd_);
    stdin_fd_ = -1;
  }
}

int HeadlessProcess::wait_exit(std::optional<std::chrono::milliseconds> timeout) {
  // A reaped child cannot be waited for again, so later calls return the cached status.
  if (exit_status_) return *exit_status_;
  const auto deadline = Clock::now() + timeout.value_or(default_timeout());
  for (;;) {
    int st = 0;
    // Polling without blocking lets the deadline be checked about every 5 ms.
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // An exit code is passed on as it is; death by SIGKILL, signal 9, gives 137.
      exit_status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
      break;
    }
    if (r < 0 && errno != EINTR) fail(std::string("waitpid: ") + std::strerror(errno));
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {}
      exit_status_ = 128 + SIGKILL;
      fail("timed out waiting for korvel-headless to exit (killed it)");
    }
    std::this_thread::sleep_for(5ms);
  }
  // Let the readers drain what the child wrote before it ended.
  std::unique_lock l(mutex_);
  // Bounded, because a descendant holding a pipe open would keep its stream from closing; the
  // status is returned either way.
  cv_.wait_for(l, 5s, [&] { return stdout_closed_ && stderr_closed_; });
  return *exit_status_;
}

int HeadlessProcess::finish(std::optional<std::chrono::milliseconds> timeout) {
  // Must come first: a child that reads until EOF would otherwise not end before the time-out.
  close_stdin();
  return wait_exit(timeout);
}

} // namespace korvel::test
