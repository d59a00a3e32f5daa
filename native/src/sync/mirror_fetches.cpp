/*
 * Matches server answers to the requests the core made itself and tells a fetch whether its file
 * changed in the meantime. A fetch claims its request id and waits on the claim; take_answer moves
 * the matching message into it, and either that or the timer settles the claim, whichever comes
 * first. Separately, a Watch takes a number from one growing sequence and stays current until a
 * bump or a newer Watch puts a higher number on the same file. The table and each claim have their
 * own mutex, and a claim is settled with the table's lock released.
 */
#include "sync/mirror_fetches.hpp"

#include "core/resumer.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace korvel::sync {
namespace asio = boost::asio;

namespace {

// The NUL keeps the two parts apart: without it, "a" with "bc" and "ab" with "c" would share a
// key.
std::string key_of(const std::string& game_id, const std::string& second) {
  std::string key;
  key.reserve(game_id.size() + 1 + second.size());
  key += game_id;
  key += '\0';
  key += second;
  return key;
}

// The request id an answer to get_file carries.
const std::string* answered_request(const protocol::ServerMessage& m) {
  if (auto* c = std::get_if<protocol::FileContent>(&m)) return &c->request_id;
  if (auto* r = std::get_if<protocol::FileRef>(&m)) return &r->request_id;
  if (auto* e = std::get_if<protocol::ErrorMessage>(&m); e && e->request_id) return &*e->request_id;
  return nullptr;
}

} // namespace

bool MirrorFetches::Claim::settle(std::optional<protocol::ServerMessage> answer) {
  std::function<void()> resume;
  {
    std::lock_guard lock(mutex_);
    if (settled_) return false;
    settled_ = true;
    answer_ = std::move(answer);
    // The callback is taken out under the lock but called after it is released, since the resumed
    // wait locks the same mutex to fetch the answer.
    resume = std::move(resume_);
  }
  if (resume) resume();
  return true;
}

asio::awaitable<std::optional<protocol::ServerMessage>> MirrorFetches::Claim::wait(std::chrono::milliseconds timeout) {
  auto ex = co_await asio::this_coro::executor;
  auto timer = std::make_shared<asio::steady_timer>(ex, timeout);
  // The handler holds the claim: it may run after the waiter is gone.
  timer->async_wait([self = shared_from_this(), timer](boost::system::error_code ec) {
    if (!ec) self->settle(std::nullopt);
  });
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
      [this](auto handler) {
        auto resume = resumer(std::move(handler));
        std::unique_lock lock(mutex_);
        // The answer can arrive before anyone waits. Checking under the lock means that either
        // this sees settled_ or settle finds resume_, so no wake-up is lost.
        if (settled_) {
          lock.unlock();
          resume();
        } else {
          resume_ = std::move(resume);
        }
      },
      asio::use_awaitable);
  // Otherwise the pending timer would keep the claim alive until the timeout ran out.
  timer->cancel();
  std::lock_guard lock(mutex_);
  co_return std::move(answer_);
}

MirrorFetches& MirrorFetches::shared() {
  static MirrorFetches table;
  return table;
}

std::string MirrorFetches::next_request_id() { return "mirror-" + std::to_string(++next_id_); }

std::shared_ptr<MirrorFetches::Claim> MirrorFetches::claim(const std::string& game_id, const std::string& request_id) {
  auto claim = std::make_shared<Claim>();
  std::lock_guard lock(mutex_);
  // Only a new key raises the counter, so it matches the size of the map. Claiming the same id
  // again replaces the earlier claim, which then gets no answer from this table.
  if (claims_.insert_or_assign(key_of(game_id, request_id), claim).second) ++claimed_;
  return claim;
}

void MirrorFetches::release(const std::string& game_id, const std::string& request_id) {
  std::lock_guard lock(mutex_);
  // Does nothing when take_answer has already removed the claim, so releasing after an answer does
  // not lower the counter twice.
  if (claims_.erase(key_of(game_id, request_id))) --claimed_;
}

bool MirrorFetches::take_answer(const std::string& game_id, protocol::ServerMessage& message) {
  // With no claims the message passes on without locking, so a request must be claimed before its
  // answer can arrive.
  if (claimed_.load() == 0) return false;
  const std::string* request_id = answered_request(message);
  if (!request_id) return false;
  std::shared_ptr<Claim> claim;
  {
    std::lock_guard lock(mutex_);
    auto it = claims_.find(key_of(game_id, *request_id));
    if (it == claims_.end()) return false;
    claim = std::move(it->second);
    claims_.erase(it);
    --claimed_;
  }
  // Moving the message ends the use of request_id, which points into it.
  claim->settle(std::move(message));
  return true;
}

// If the first watch of a file gets 5 and a second gets 6, the entry's count is 6 and only the
// second is current. A later bump to 7 outranks both.
MirrorFetches::Watch::Watch(MirrorFetches& table, std::string game_id, std::string path)
    : table_(table), key_(key_of(game_id, path)) {
  std::lock_guard lock(table_.mutex_);
  Watched& w = table_.counts_[key_];
  ++w.watches;
  // A fetch that begins is itself a change: it outranks the fetches before it.
  number_ = w.count = ++table_.changes_;
}

MirrorFetches::Watch::~Watch() {
  std::lock_guard lock(table_.mutex_);
  auto it = table_.counts_.find(key_);
  if (it != table_.counts_.end() && --it->second.watches == 0) table_.counts_.erase(it);
}

bool MirrorFetches::Watch::current() const {
  std::lock_guard lock(table_.mutex_);
  auto it = table_.counts_.find(key_);
  return it != table_.counts_.end() && it->second.count == number_;
}

void MirrorFetches::bump(const std::string& game_id, const std::string& path) {
  std::lock_guard lock(mutex_);
  // No fetch watches the file: none can be outranked, and any later one starts after this.
  if (auto it = counts_.find(key_of(game_id, path)); it != counts_.end()) it->second.count = ++changes_;
}

std::size_t MirrorFetches::watched() {
  std::lock_guard lock(mutex_);
  return counts_.size();
}

} // namespace korvel::sync
