#pragma once
// The data of one running session that its task, its downloads and the commands share.
#include "core/guarded.hpp"
#include "mirror/rules.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace korvel::watcher {
class KnownHashes;
}

namespace korvel::sync {

class SessionShared {
public:
  SessionShared(std::string game_id, std::string engine_game_name, std::filesystem::path local_root,
                std::shared_ptr<watcher::KnownHashes> known, std::string url, mirror::EngineKind engine)
      : game_id(std::move(game_id)),
        engine_game_name(std::move(engine_game_name)),
        local_root(std::move(local_root)),
        known(std::move(known)),
        engine(engine),
        url_(std::move(url)) {}

  const std::string game_id;
  const std::string engine_game_name;
  const std::filesystem::path local_root;
  const std::shared_ptr<watcher::KnownHashes> known;

  // The current WebSocket URL (its query holds the access token: never log it). The
  // lock is held only to copy or replace the text.
  std::string url() { return *url_.lock(); }
  void replace_url(std::string url) {
    *url_.lock() = std::move(url);
    url_changed_.fetch_add(1);
    std::function<void()> notify;
    {
      std::lock_guard l(notify_mutex_);
      notify = on_url_change_;
    }
    if (notify) notify();
  }
  uint64_t url_version() const { return url_changed_.load(); }
  // The session task's hook: a refreshed URL cuts its backoff wait short.
  void on_url_change(std::function<void()> notify) {
    std::lock_guard l(notify_mutex_);
    on_url_change_ = std::move(notify);
  }

  const mirror::EngineKind engine;

private:
  Guarded<std::string> url_;
  std::atomic<uint64_t> url_changed_{0};
  std::mutex notify_mutex_;
  std::function<void()> on_url_change_;
};

} // namespace korvel::sync
