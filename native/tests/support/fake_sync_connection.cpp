// The fake sync server's WebSocket side: one connection per client, serving the
// cloud's messages or a test's script.
#include "support/fake_sync_server.hpp"
#include "support/fake_sync_server_state.hpp"
#include "support/time_scale.hpp"

#include "core/base64.hpp"
#include "core/json.hpp"
#include "core/percent_encode.hpp"
#include "core/sha256.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>

#include <deque>

namespace korvel::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace bj = boost::json;
using tcp = asio::ip::tcp;
using asio::use_awaitable;

namespace {

// One client connection, driven by a script or by serve_cloud(). Reads come from the coroutine
// that owns the connection, while writes can also come from push() and delayed answers; all of
// them run on strand_, so writing_ and waiters_ need no mutex. The cloud and the settings in
// state_ are shared with the test's thread and are read under state_->mutex. Instances must be
// owned by a shared_ptr, because push() and answer_file() call shared_from_this() to keep the
// object alive until a later write ends.
class Connection final : public FakeConnection, public PushTarget, public std::enable_shared_from_this<Connection> {
public:
  Connection(std::shared_ptr<FakeSyncServer::State> state, int index, websocket::stream<beast::tcp_stream> ws,
             asio::any_io_executor strand)
      : state_(std::move(state)), index_(index), ws_(std::move(ws)), strand_(std::move(strand)) {
    // A message above 64 MiB fails the read, which read_text() reports as the end of the
    // connection. With automatic fragmenting off, each message written through the stream leaves
    // as a single frame, whatever its size.
    ws_.read_message_max(64 * 1024 * 1024);
    ws_.auto_fragment(false);
    // Beast runs this callback from inside a read, so a script that only sleeps or writes records
    // no control frames. The callback holds `this`, so the object must not move once built.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      auto k = kind == websocket::frame_type::ping   ? RecordedFrame::Ping
               : kind == websocket::frame_type::pong ? RecordedFrame::Pong
                                                     : RecordedFrame::Close;
      state_->record(k, index_, std::string(payload));
    });
  }

  int index() const override { return index_; }
  FakeSyncServer& server() override { return *state_->owner; }

  asio::awaitable<std::optional<std::string>> read_text() override {
    for (;;) {
      // A fresh buffer for each message keeps the bytes of one message out of the next.
      beast::flat_buffer buffer;
      auto [ec, n] = co_await ws_.async_read(buffer, asio::as_tuple(use_awaitable));
      // A close frame, a dropped socket and a cancelled read all end up here, so callers cannot
      // tell them apart.
      if (ec) co_return std::nullopt;
      std::string data = beast::buffers_to_string(buffer.data());
      // got_text() describes the message just read, so it is checked after the read. Binary
      // messages are recorded and skipped; the caller goes on waiting for text.
      if (!ws_.got_text()) {
        state_->record(RecordedFrame::Binary, index_, std::move(data));
        continue;
      }
      state_->record(RecordedFrame::Text, index_, data);
      co_return data;
    }
  }

  // `text` is taken by value because asio::buffer only points at it: the coroutine frame keeps the
  // bytes alive until the write ends. as_tuple turns a failed write into a discarded value instead
  // of an exception, so unlock_writes() is still reached.
  asio::awaitable<void> send_text(std::string text) override {
    co_await lock_writes();
    // The text/binary mode belongs to the whole stream, so it is set under the write lock;
    // otherwise a queued push could change the opcode of another message.
    ws_.text(true);
    co_await ws_.async_write(asio::buffer(text), asio::as_tuple(use_awaitable));
    unlock_writes();
  }
  asio::awaitable<void> send_binary(std::string bytes) override {
    co_await lock_writes();
    ws_.binary(true);
    co_await ws_.async_write(asio::buffer(bytes), asio::as_tuple(use_awaitable));
    unlock_writes();
  }
  // Skips the WebSocket layer but still takes the write lock, so the raw bytes cannot land in the
  // middle of a message being sent.
  asio::awaitable<void> send_raw(std::string bytes) override {
    co_await lock_writes();
    co_await asio::async_write(ws_.next_layer(), asio::buffer(bytes), asio::as_tuple(use_awaitable));
    unlock_writes();
  }

  // From any thread: the frame goes out on the connection's strand, after the frames
  // already queued (pushes and delayed answers share the socket with the answers).
  void push(std::string text) override {
    asio::co_spawn(strand_, send_later(shared_from_this(), std::move(text), std::chrono::milliseconds(0)),
                   asio::detached);
  }
  asio::awaitable<void> send_ping(std::string payload) override {
    // A control frame carries at most 125 payload bytes, so a payload of 200 is cut to its first
    // 125. No write lock is taken, since Beast itself orders a ping around a message write in
    // progress.
    websocket::ping_data data(payload.data(), payload.data() + std::min<std::size_t>(payload.size(), 125));
    co_await ws_.async_ping(data, asio::as_tuple(use_awaitable));
  }
  asio::awaitable<void> close() override {
    co_await ws_.async_close(websocket::close_code::normal, asio::as_tuple(use_awaitable));
    drop();
  }
  // Can run twice, as when close() is followed by the drop() in run_websocket(); errors from an
  // already closed socket are discarded.
  void drop() override {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }
  asio::awaitable<void> sleep(std::chrono::milliseconds ms) override {
    asio::steady_timer t(co_await asio::this_coro::executor, ms);
    co_await t.async_wait(asio::as_tuple(use_awaitable));
  }
  asio::awaitable<void> ignore_for(std::chrono::milliseconds ms) override {
    auto ex = co_await asio::this_coro::executor;
    asio::steady_timer deadline(ex, ms);
    // The loop below ends only when a read fails, so the timer cancels the pending socket
    // operation to get out of it. If the client leaves first, the timer is cancelled instead and
    // its handler sees an error and does nothing.
    deadline.async_wait([this](beast::error_code ec) {
      if (!ec) beast::get_lowest_layer(ws_).cancel();
    });
    // Tests whether there is a message, not its content, so an empty text frame does not end the
    // loop.
    while (co_await read_text()) {}
    deadline.cancel();
  }

  asio::awaitable<void> serve_cloud() override {
    while (auto text = co_await read_text()) {
      bj::value v;
      beast::error_code ec;
      v = bj::parse(*text, ec);
      // Text that is not a JSON object gets no reply, and the connection stays open.
      if (ec || !v.is_object()) continue;
      co_await answer(v.as_object());
    }
  }

private:
  // A missing key and a value of another type both give an empty string, so callers cannot tell
  // them apart; a put_file without content stores an empty file.
  static std::string str(const bj::object& o, const char* key) {
    const bj::value* v = o.if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
  }

  // `m` refers to the value parsed in serve_cloud(), which outlives this call because the call is
  // awaited. Messages of other types get no answer.
  asio::awaitable<void> answer(const bj::object& m) {
    std::string type = str(m, "type");
    if (type == "subscribe") co_await send_snapshot();
    else if (type == "put_file" || type == "delete_file") co_await send_text(change(m, type == "put_file"));
    else if (type == "get_file") co_await answer_file(str(m, "request_id"), str(m, "path"));
    else if (type == "mkdir") co_await make_folder(str(m, "request_id"), str(m, "path"));
  }

  // The cloud keeps an empty folder as a hidden placeholder file, which every client
  // (the asking one too) learns of by a patch after the ack.
  asio::awaitable<void> make_folder(const std::string& request_id, const std::string& path) {
    std::string answer = folder_answer(request_id, path);
    co_await send_text(std::move(answer));
    if (path.empty() || path.back() == '/') co_return;
    // Queued only after the ack has been written, so the asking client sees the ack first. For the
    // folder "maps" the patch names "maps/.gdkeep".
    server().push_patch(path + "/.gdkeep", "", false, "user");
  }

  static std::string folder_answer(const std::string& request_id, const std::string& path) {
    if (path.empty() || path.back() == '/')
      return json::to_text(bj::object{{"type", "error"},
                                      {"request_id", request_id},
                                      {"code", "bad_request"},
                                      {"message", "mkdir needs a folder path"}});
    return json::to_text(bj::object{{"type", "ack"}, {"request_id", request_id}, {"path", path}});
  }

  // The answer holds the content of the moment of asking, even when it leaves later.
  asio::awaitable<void> answer_file(const std::string& request_id, const std::string& path) {
    std::chrono::milliseconds delay{0};
    {
      // The block ends before file_answer(), which locks the same mutex itself.
      std::lock_guard l(state_->mutex);
      if (auto it = state_->answer_delays.find(path); it != state_->answer_delays.end()) delay = it->second;
    }
    std::string text = file_answer(request_id, path);
    // Only an undelayed answer is awaited. A delayed one runs as its own coroutine, so later
    // requests are read and may be answered before it.
    if (delay.count() == 0) co_await send_text(std::move(text));
    else asio::co_spawn(strand_, send_later(shared_from_this(), std::move(text), delay), asio::detached);
  }

  // Static, with `self` as a parameter, so the coroutine frame owns a reference and the connection
  // outlives the delay even if its reader has finished.
  static asio::awaitable<void> send_later(std::shared_ptr<Connection> self, std::string text,
                                          std::chrono::milliseconds delay) {
    if (delay.count() > 0) co_await self->sleep(delay);
    co_await self->send_text(std::move(text));
  }

  // One writer at a time on the socket (all on the strand, so a flag and a queue of
  // parked waiters suffice).
  asio::awaitable<void> lock_writes() {
    // The timer never expires by itself; unlock_writes() wakes it by cancelling it. The flag is
    // tested again after waking because another writer may take it between the cancel and the
    // resumption, and then this one parks again at the back.
    while (writing_) {
      asio::steady_timer parked(strand_, asio::steady_timer::time_point::max());
      waiters_.push_back(&parked);
      co_await parked.async_wait(asio::as_tuple(use_awaitable));
    }
    writing_ = true;
  }
  void unlock_writes() {
    writing_ = false;
    if (waiters_.empty()) return;
    // cancel() only schedules the waiter's resumption, so the timer, which lives in that waiter's
    // frame, is still valid here. One waiter is woken per unlock, and its own unlock wakes the
    // next.
    waiters_.front()->cancel();
    waiters_.pop_front();
  }

  asio::awaitable<void> send_snapshot() {
    std::vector<std::string> out;
    {
      // All frames are built under one lock, so total_entries matches the entries that follow, and
      // are sent after it is released, because a suspended send must not hold the mutex. Two files
      // give four frames: the start, two entries and the end.
      std::lock_guard l(state_->mutex);
      bj::object start{{"type", "snapshot_start"},
                       {"game_name", state_->game_name},
                       {"protocol_version", 1},
                       {"total_entries", state_->cloud.size()}};
      out.push_back(json::to_text(start));
      for (const auto& [path, f] : state_->cloud) {
        bj::object e{{"type", "snapshot_entry"},
                     {"path", path},
                     {"size", f.content.size()},
                     {"mtime", f.mtime},
                     {"content_hash", FakeSyncServer::hash_of(f.content)},
                     {"is_binary", f.is_binary}};
        out.push_back(json::to_text(e));
      }
    }
    out.push_back(R"({"type":"snapshot_complete"})");
    for (auto& frame : out) co_await send_text(std::move(frame));
  }

  // Checks and applies a put or delete under a single lock, so the cloud cannot change between the
  // hash comparison and the write. It returns the reply as text, leaving the caller to send it
  // once the lock is gone.
  std::string change(const bj::object& m, bool put) {
    std::string request_id = str(m, "request_id"), path = str(m, "path");
    const bj::value* expected = m.if_contains("expected_hash");
    std::lock_guard l(state_->mutex);
    auto it = state_->cloud.find(path);
    std::string current = it == state_->cloud.end() ? "" : FakeSyncServer::hash_of(it->second.content);
    // An expected_hash that is absent or not a string skips the check, making the change
    // unconditional.
    bool mismatch = expected && expected->is_string() && std::string(expected->get_string()) != current;
    if (state_->conflict_all || mismatch) {
      bj::object c{{"type", "conflict"},
                   {"request_id", request_id},
                   {"path", path},
                   {"server_hash", current},
                   {"server_size", it == state_->cloud.end() ? 0 : it->second.content.size()},
                   {"server_mtime", it == state_->cloud.end() ? 0.0 : it->second.mtime}};
      return json::to_text(c);
    }
    if (!put) {
      // Deleting a path the cloud does not hold is acknowledged as well.
      state_->cloud.erase(path);
      return json::to_text(bj::object{{"type", "ack"}, {"request_id", request_id}, {"path", path}});
    }
    std::string content = str(m, "content");
    bool binary = str(m, "encoding") == "base64";
    if (binary) {
      auto decoded = base64::decode(content);
      // Returns before the cloud is touched, so a bad upload leaves the old file in place.
      if (!decoded)
        return json::to_text(bj::object{{"type", "error"},
                                        {"request_id", request_id},
                                        {"code", "bad_request"},
                                        {"message", "content is not valid base64"}});
      content = std::move(*decoded);
    }
    std::string hash = FakeSyncServer::hash_of(content);
    // The hash is taken above because the content is moved away here. The fixed mtime is 100 more
    // than CloudFile's default, so a client's put looks newer than a file seeded with that
    // default.
    state_->cloud[path] = CloudFile{std::move(content), binary, 1700000100.0};
    return json::to_text(bj::object{{"type", "ack"}, {"request_id", request_id}, {"path", path}, {"new_hash", hash}});
  }

  std::string file_answer(const std::string& request_id, const std::string& path) {
    std::lock_guard l(state_->mutex);
    auto it = state_->cloud.find(path);
    if (it == state_->cloud.end())
      return json::to_text(bj::object{
          {"type", "error"}, {"request_id", request_id}, {"code", "not_found"}, {"message", "no such file: " + path}});
    const CloudFile& f = it->second;
    std::string hash = FakeSyncServer::hash_of(f.content);
    // The comparison is strict: with a limit of 10, a file of 10 bytes goes inline and one of 11
    // goes by reference. This comes before the cut below, so a file sent by reference is not
    // shortened here.
    if (state_->inline_limit && f.content.size() > state_->inline_limit) {
      // A data-plane path relative to the server's base, with a query of its own.
      std::string url = "/files/" + percent_encode(path, "/") + "?v=" + hash.substr(0, 8);
      return json::to_text(bj::object{{"type", "file_ref"},
                                      {"request_id", request_id},
                                      {"path", path},
                                      {"size", f.content.size()},
                                      {"content_hash", hash},
                                      {"url", url},
                                      {"is_binary", f.is_binary}});
    }
    const bool cut = state_->cut_short.count(path) > 0;
    const std::string sent = cut ? f.content.substr(0, f.content.size() / 2) : f.content;
    // Tests the bytes actually sent, since the cut may split a character: a lone two-byte
    // character is halved to one invalid byte and must travel as base64. The hash and size below
    // still describe the whole file.
    bool b64 = f.is_binary || !json::is_valid_utf8(sent);
    return json::to_text(bj::object{{"type", "file_content"},
                                    {"request_id", request_id},
                                    {"path", path},
                                    {"content", b64 ? base64::encode(sent) : sent},
                                    {"encoding", b64 ? "base64" : "utf-8"},
                                    {"content_hash", hash},
                                    {"size", f.content.size()},
                                    {"is_binary", f.is_binary},
                                    {"truncated", cut}});
  }

  std::shared_ptr<FakeSyncServer::State> state_;
  int index_;
  websocket::stream<beast::tcp_stream> ws_;
  asio::any_io_executor strand_;
  bool writing_ = false;
  std::deque<asio::steady_timer*> waiters_;
};

} // namespace

// Runs one upgraded connection from handshake to cleanup on the strand its socket was spawned on,
// which the Connection then uses for its pushes.
asio::awaitable<void> run_websocket(std::shared_ptr<FakeSyncServer::State> state, beast::tcp_stream stream,
                                    http::request<http::string_body> req) {
  int index;
  FakeSyncServer::Script script;
  {
    // The script is copied here, so set_script() does not affect a connection that has already
    // started. The connection counts as accepted and live even if the handshake then fails.
    std::lock_guard l(state->mutex);
    index = ++state->accepted;
    ++state->live;
    script = state->script;
  }
  websocket::stream<beast::tcp_stream> ws(std::move(stream));
  auto [ec] = co_await ws.async_accept(req, asio::as_tuple(use_awaitable));
  if (!ec) {
    auto conn = std::make_shared<Connection>(state, index, std::move(ws), co_await asio::this_coro::executor);
    {
      std::lock_guard l(state->mutex);
      state->connections[index] = conn;
    }
    try {
      if (script) co_await script(*conn);
      else co_await conn->serve_cloud();
    } catch (...) {}
    conn->drop();
  }
  // Also reached after a failed handshake, when nothing was registered under this index and the
  // erase does nothing.
  std::lock_guard l(state->mutex);
  state->connections.erase(index);
  --state->live;
}

} // namespace korvel::testing
