#pragma once
// Drives a real build/bin/korvel-headless child process from a test.
//
// The child gets exactly the environment the test gives it; `isolated_env(tmp)` is
// the usual start: the test process's own environment with HOME, XDG_DATA_HOME and
// XDG_CONFIG_HOME moved into a temporary folder and Korvel's own variables
// (KORVEL_LOG, KORVEL_LOG_STYLE, KORVEL_CRASH_DSN) removed, so the user's real data
// is never touched and a test only sees what it configures.
//
//   korvel::test::TempDir tmp;
//   auto env = korvel::test::HeadlessProcess::isolated_env(tmp);
//   env["KORVEL_LOG"] = "debug";
//   korvel::test::HeadlessProcess p(env);
//   auto a = p.call("get_workspace_root");          // send + wait for the answer
//   ASSERT_TRUE(a.ok) << a.error;
//   auto id = p.send("start_sync", {{"gameId", "7"}, {"wsUrl", url}});
//   auto ev = p.wait_event("sync://connected");      // first such event not yet taken
//   auto b = p.wait_answer(id);
//   EXPECT_EQ(p.finish(), 0);                        // close stdin, collect exit code
//
// Every wait has a time-out (default 20 s, `set_default_timeout`); when it runs out the
// call throws std::runtime_error carrying the child's stderr, so a hang fails the test
// instead of blocking it. A wait also fails at once when the child has ended without
// producing what is waited for. The destructor kills a child that is still running.
//
// The binary is $KORVEL_BIN_DIR/korvel-headless (CTest sets KORVEL_BIN_DIR); without
// that variable, the folder of the running test program (build/bin as well).
#include <boost/json/value.hpp>

#include <sys/types.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvel::test {

class TempDir;

// One answer line: {"id":…, "ok":true, "value":…} or {"id":…, "ok":false, "error":"…"}.
struct Answer {
  boost::json::value id;
  bool ok = false;
  boost::json::value value; // null unless ok
  std::string error;        // empty when ok
  std::string line;         // the raw stdout line
};

// One event line: {"event":"…", "payload":…}.
struct Event {
  std::string name;
  boost::json::value payload;
  std::string line;
};

class HeadlessProcess {
public:
  using Env = std::map<std::string, std::string>;
  using Clock = std::chrono::steady_clock;

  // See the header comment. Creates <root>/home, <root>/home/.local/share and
  // <root>/home/.config.
  static Env isolated_env(const TempDir& root);
  // Absolute path of a program in the binary folder (see the header comment).
  static std::string bin_path(std::string_view program);
  static void set_default_timeout(std::chrono::milliseconds t);
  static std::chrono::milliseconds default_timeout();

  // Starts `program` (default korvel-headless) with `env` and `args`.
  explicit HeadlessProcess(const Env& env, std::vector<std::string> args = {}, std::string program = "korvel-headless");
  ~HeadlessProcess();
  HeadlessProcess(const HeadlessProcess&) = delete;
  HeadlessProcess& operator=(const HeadlessProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Writes one line (a newline is added) to the child's stdin.
  void send_line(std::string_view line);
  // Sends {"id":<fresh integer>,"cmd":cmd,"args":args}; answers the id used.
  boost::json::value send(std::string_view cmd, boost::json::value args = boost::json::object{});
  // Waits for the answer of `id` and takes it.
  Answer wait_answer(const boost::json::value& id, std::optional<std::chrono::milliseconds> timeout = {});
  // send + wait_answer.
  Answer call(std::string_view cmd, boost::json::value args = boost::json::object{},
              std::optional<std::chrono::milliseconds> timeout = {});
  // Scripts the next folder-picker answer (nullopt = cancelled) and waits for its ack.
  void set_picker_answer(std::optional<std::string> path);

  // The next event not taken yet, in emission order.
  Event next_event(std::optional<std::chrono::milliseconds> timeout = {});
  // The first event named `name` not taken yet (earlier events of other names stay).
  Event wait_event(std::string_view name, std::optional<std::chrono::milliseconds> timeout = {});
  // Every event seen so far (taken or not), in emission order.
  std::vector<Event> events() const;
  // Every stdout line so far, in order (answers, events and anything unexpected). A
  // line longer than kHistoryLineMax (an answer carrying a whole file) is kept as its
  // first kHistoryLineMax bytes followed by "..."; Answer::line has it whole.
  std::vector<std::string> stdout_lines() const;
  static constexpr size_t kHistoryLineMax = 64 * 1024;
  // Stdout lines that were neither an answer nor an event (should stay empty).
  std::vector<std::string> unexpected_lines() const;

  std::string stderr_text() const;
  // Waits until stderr contains `needle`.
  void wait_stderr(std::string_view needle, std::optional<std::chrono::milliseconds> timeout = {});

  // Ends the child's input (EOF on stdin). Idempotent.
  void close_stdin();
  // Waits for the child to end: its exit status, or 128 + signal number when a
  // signal ended it. Throws (after killing the child) when the time-out runs out.
  int wait_exit(std::optional<std::chrono::milliseconds> timeout = {});
  // close_stdin + wait_exit.
  int finish(std::optional<std::chrono::milliseconds> timeout = {});

private:
  void read_loop(int fd, bool is_stdout);
  void on_stdout_line(std::string line);
  [[noreturn]] void fail(const std::string& what) const;
  template <class Pred>
  void wait_for(std::unique_lock<std::mutex>& lock, std::optional<std::chrono::milliseconds> timeout,
                const std::string& what, Pred pred);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::optional<int> exit_status_;
  long long next_id_ = 1;

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::map<std::string, Answer> answers_; // by JSON text of the id
  std::deque<Event> pending_events_;
  std::vector<Event> all_events_;
  std::vector<std::string> lines_;
  std::vector<std::string> unexpected_;
  std::string stderr_;
  bool stdout_closed_ = false;
  bool stderr_closed_ = false;
  bool stop_readers_ = false;
  std::thread out_thread_;
  std::thread err_thread_;
};

} // namespace korvel::test
