// The test cloud's side of live changes: what "someone else" does to the cloud (pushed
// to every live connection), late answers and stalled downloads.
#include "support/fake_sync_server_state.hpp"

#include "core/json.hpp"

#include <boost/json.hpp>

namespace korvel::testing {
namespace asio = boost::asio;
namespace bj = boost::json;

// Strong pointers are gathered under the mutex and the sending starts once it is released, so no
// target's push runs with the state locked. A connection that is already gone fails weak.lock()
// and is skipped.
void FakeSyncServer::push(const std::string& text) {
  std::vector<std::shared_ptr<PushTarget>> targets;
  {
    std::lock_guard l(state_->mutex);
    for (const auto& [index, weak] : state_->connections)
      if (auto target = weak.lock()) targets.push_back(std::move(target));
  }
  for (auto& target : targets) target->push(text);
}

void FakeSyncServer::push_patch(const std::string& path, std::string content, bool is_binary,
                                const std::string& source) {
  // Hash and size must be taken here, since content is moved into the cloud below.
  const std::string hash = hash_of(content);
  const std::size_t size = content.size();
  double mtime;
  {
    std::lock_guard l(state_->mutex);
    auto it = state_->cloud.find(path);
    // Each patch is one second newer than the stored file: a new path gets 1700000001.0, the next
    // patch to it 1700000002.0.
    mtime = (it == state_->cloud.end() ? 1700000000.0 : it->second.mtime) + 1.0;
    state_->cloud[path] = CloudFile{std::move(content), is_binary, mtime};
  }
  // The cloud already holds the new content when this goes out, and the lock is released because
  // push takes the same mutex. The message carries hash and size but not the content itself.
  push(json::to_text(bj::object{{"type", "patch"},
                                {"path", path},
                                {"source", source},
                                {"content_hash", hash},
                                {"size", size},
                                {"mtime", mtime},
                                {"is_binary", is_binary}}));
}

void FakeSyncServer::push_delete(const std::string& path, const std::string& source) {
  {
    std::lock_guard l(state_->mutex);
    // Erasing an unknown path does nothing, yet the delete is still announced.
    state_->cloud.erase(path);
  }
  push(json::to_text(bj::object{{"type", "delete"}, {"path", path}, {"source", source}}));
}

void FakeSyncServer::set_answer_delay(const std::string& path, std::chrono::milliseconds delay) {
  std::lock_guard l(state_->mutex);
  // A zero or negative delay removes the entry instead of storing it.
  if (delay.count() > 0) state_->answer_delays[path] = delay;
  else state_->answer_delays.erase(path);
}

void FakeSyncServer::cut_short_answers(const std::string& path) {
  std::lock_guard l(state_->mutex);
  state_->cut_short.insert(path);
}

void FakeSyncServer::stall_downloads(const std::string& path) {
  std::lock_guard l(state_->mutex);
  state_->stalled_downloads.insert(path);
}

void FakeSyncServer::release_stalled_downloads() {
  // The timers belong to the io thread: cancel them there.
  asio::post(state_->io, [s = state_] {
    std::lock_guard l(s->mutex);
    // Emptied first, so later requests for these paths are served whole.
    s->stalled_downloads.clear();
    // cancel() only queues the waiting coroutines, and each one then removes its own entry from
    // stalls, so the list does not change under this loop.
    for (auto* timer : s->stalls) timer->cancel();
  });
}

int FakeSyncServer::stalled_download_count() const {
  std::lock_guard l(state_->mutex);
  // Counts the downloads waiting in stall() right now, not the paths marked for stalling.
  return static_cast<int>(state_->stalls.size());
}

std::vector<RawUpload> FakeSyncServer::raw_uploads() const {
  std::lock_guard l(state_->mutex);
  return state_->raw_uploads;
}

} // namespace korvel::testing
