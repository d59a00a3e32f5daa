#pragma once
// Files the core fetches and writes into a mirror folder by itself
// (fetch_local_mirror_file), so their content never travels to the page and back.
// The answers to those get_file requests are taken here instead of becoming events,
// and a change count per file tells a fetch that the path changed hands while it
// waited (a newer fetch, a save, a delete, or a change the cloud announced). Changes
// are counted only while a fetch watches the file, so the table holds no file for
// longer than a fetch of it lasts.
#include "protocol/messages.hpp"

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace korvel::sync {

class MirrorFetches {
public:
  // One claimed request: the first answer (or the end of the wait) settles it.
  class Claim : public std::enable_shared_from_this<Claim> {
  public:
    // The answer, or nullopt when none came within `timeout`.
    boost::asio::awaitable<std::optional<protocol::ServerMessage>> wait(std::chrono::milliseconds timeout);

  private:
    friend class MirrorFetches;
    // False when the claim was already settled.
    bool settle(std::optional<protocol::ServerMessage> answer);

    std::mutex mutex_;
    bool settled_ = false;
    std::optional<protocol::ServerMessage> answer_;
    std::function<void()> resume_; // set while the waiter is suspended
  };

  // A fetch's watch on one file, from its start until it is destroyed; the file's entry
  // goes with its last watch.
  class Watch {
  public:
    Watch(MirrorFetches& table, std::string game_id, std::string path);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    // True while no change of the file came after this watch began.
    bool current() const;
    uint64_t number() const { return number_; }

  private:
    MirrorFetches& table_;
    std::string key_;
    uint64_t number_;
  };

  MirrorFetches() = default;
  MirrorFetches(const MirrorFetches&) = delete;
  MirrorFetches& operator=(const MirrorFetches&) = delete;

  // The process-wide table the sessions and the commands share.
  static MirrorFetches& shared();

  // A request id no page request uses ("mirror-<n>").
  std::string next_request_id();

  // The next answer of `game_id` carrying `request_id` goes to the claim, not the page.
  std::shared_ptr<Claim> claim(const std::string& game_id, const std::string& request_id);
  void release(const std::string& game_id, const std::string& request_id);

  // True when `message` answers a claimed request (file content, file reference or
  // error): it was handed to its claim and must not be dispatched further.
  bool take_answer(const std::string& game_id, protocol::ServerMessage& message);

  // A new change of the file: every fetch watching it is outranked.
  void bump(const std::string& game_id, const std::string& path);

  // Number of files some fetch watches (for tests and diagnostics).
  std::size_t watched();

private:
  struct Watched {
    uint64_t count = 0;
    std::size_t watches = 0;
  };

  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Claim>> claims_; // game id, NUL, request id
  std::unordered_map<std::string, Watched> counts_;                // game id, NUL, path
  // One sequence for all files: a number never comes twice, so a watch cannot match a
  // count its file's entry had before it was dropped and made anew.
  uint64_t changes_ = 0; // under mutex_
  std::atomic<uint64_t> next_id_{0};
  std::atomic<std::size_t> claimed_{0}; // lets sessions skip the lock when nothing is claimed
};

} // namespace korvel::sync
