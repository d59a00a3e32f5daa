#include "store/checkpointer.hpp"

#include "core/log.hpp"

#include <sqlite3.h>

namespace korvel::store {
namespace {

// A pause in the writes this long lets the checkpoint run. This many pages written to
// the log since the last round (4 MiB of 4 KiB pages: a large row, such as a saved file
// waiting in the outbox) are checkpointed at once: the copy then runs while the program answers and the page
// prepares its next save, not in the middle of that save (where its syncs stall the
// save's own file writes), and is mostly done when the next write comes, which then
// starts the log over instead of growing it.
constexpr auto kIdle = std::chrono::milliseconds(50);
constexpr int kLargeLog = 1024;

} // namespace

Checkpointer::Checkpointer(sqlite3* writer, std::string path) : writer_(writer), path_(std::move(path)) {
  sqlite3_wal_hook(writer_, &Checkpointer::on_commit, this);
  thread_ = std::thread([this] { run(); });
}

Checkpointer::~Checkpointer() {
  {
    std::lock_guard l(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  sqlite3_wal_hook(writer_, nullptr, nullptr);
}

int Checkpointer::checkpoints_run() {
  std::lock_guard l(mutex_);
  return runs_;
}

// Runs on the committing thread, under the store's lock: only notes the commit.
int Checkpointer::on_commit(void* self, sqlite3*, const char*, int frames) {
  auto* c = static_cast<Checkpointer*>(self);
  {
    std::lock_guard l(c->mutex_);
    c->frames_ = frames;
    c->last_commit_ = Clock::now();
  }
  c->wake_.notify_all();
  return SQLITE_OK;
}

void Checkpointer::run() {
  std::unique_lock l(mutex_);
  for (;;) {
    wake_.wait(l, [this] { return stop_ || frames_ > 0; });
    // Wait for the writes to pause, unless much has come since the last round.
    while (!stop_ && frames_ > 0 && unchecked() < kLargeLog && Clock::now() < last_commit_ + kIdle)
      wake_.wait_until(l, last_commit_ + kIdle);
    if (stop_) return;
    if (frames_ == 0) continue;
    covered_ = frames_;
    frames_ = 0; // a commit from now on asks for another round
    l.unlock();
    const bool whole = checkpoint();
    l.lock();
    // The next write starts the log over: count its pages from nothing, or a large save
    // that writes a few more pages than the last round covered would wait for the pause.
    if (whole && frames_ == 0) covered_ = 0;
    ++runs_;
  }
}

// Pages written to the log since the last round began; a log that started over since
// holds only new ones.
int Checkpointer::unchecked() const { return frames_ >= covered_ ? frames_ - covered_ : frames_; }

bool Checkpointer::checkpoint() {
  try {
    if (!own_) {
      own_.emplace(path_);
      own_->exec("SELECT count(*) FROM sqlite_master"); // a first read finds the log
    }
  } catch (const DbError& e) {
    log::get("korvel::store")->warn("[store] background checkpoint unavailable: {}", e.what());
    return false;
  }
  int log_pages = 0, done_pages = 0;
  // Passive: copies what no reader still needs, takes no lock that a writer waits on.
  // What it cannot copy now is copied by a later round or when the store closes.
  const int rc = sqlite3_wal_checkpoint_v2(own_->get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log_pages, &done_pages);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY)
    log::get("korvel::store")->warn("[store] background checkpoint failed: {}", sqlite3_errmsg(own_->get()));
  return rc == SQLITE_OK && done_pages == log_pages;
}

} // namespace korvel::store
