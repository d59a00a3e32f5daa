#pragma once
// Background checkpoints of the state store's write-ahead log.
//
// SQLite's own automatic checkpoint runs inside the commit that pushes the log past
// its threshold: a command that stores an 8 MiB outbox row would wait for the copy into
// the database file and two fsyncs. The store leaves that to this thread instead, on a
// connection of its own: a passive checkpoint shortly after the writes pause, or at
// once after commits that add much to the log (one large row is enough), which never
// blocks the store's writers or readers. What a commit promises is unchanged: it is in
// the log when the command answers, and the log is replayed after a crash, as before.
#include "store/sqlite.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct sqlite3;

namespace korvel::store {

class Checkpointer {
public:
  // Takes over the checkpoints of `writer` (the store's connection to the database
  // file `path`): its automatic checkpoint is replaced by a commit hook that wakes
  // this thread. Call with the writer's lock held.
  Checkpointer(sqlite3* writer, std::string path);
  // Stops the thread (a checkpoint under way finishes first) and removes the hook;
  // call when nothing else uses the writer. Closing the last connection checkpoints
  // what is left, as SQLite always does.
  ~Checkpointer();
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // The number of checkpoints that have run (for tests).
  int checkpoints_run();

private:
  using Clock = std::chrono::steady_clock;
  static int on_commit(void* self, sqlite3*, const char*, int frames);
  void run();
  bool checkpoint(); // true when the whole log was copied
  int unchecked() const;

  sqlite3* writer_;
  std::string path_;
  std::optional<Connection> own_; // opened by the thread on its first checkpoint

  std::mutex mutex_;
  std::condition_variable wake_;
  int frames_ = 0;  // pages in the log after the last commit; 0: nothing to do
  int covered_ = 0; // pages in the log when the last round began
  Clock::time_point last_commit_;
  int runs_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

} // namespace korvel::store
