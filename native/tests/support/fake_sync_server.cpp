/*
 * Listens on a loopback port and runs all its network work on one background thread. Each accepted
 * socket gets a coroutine on its own strand, which reads a request head and then sends the request
 * to the data plane, to a WebSocket connection, to the cloud's HTTP side or to the test's handler.
 * The test's thread steers this through setters and inspects it through getters that return
 * copies; both sides meet in the shared state under its mutex. The destructor must stop and join
 * the thread before it takes the rest apart.
 */
#include "support/fake_sync_server.hpp"
#include "support/fake_sync_server_state.hpp"
#include "support/time_scale.hpp"

#include "core/sha256.hpp"
#include "support/fake_data_plane.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json.hpp>

#include <thread>

namespace korvel::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace bj = boost::json;
using tcp = asio::ip::tcp;
using asio::use_awaitable;

namespace {

// Lower-cases header names so tests can look them up directly; if a header is repeated, the last
// value wins. The cast to unsigned char is needed because tolower is undefined for negative
// values.
HttpRequest to_request(const http::request<http::string_body>& req) {
  HttpRequest r;
  r.method = std::string(req.method_string());
  r.target = std::string(req.target());
  for (const auto& f : req) {
    std::string name(f.name_string());
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    r.headers[name] = std::string(f.value());
  }
  r.body = req.body();
  return r;
}

http::response<http::string_body> to_response(const HttpResponse& r, unsigned version, bool keep_alive) {
  http::response<http::string_body> res{static_cast<http::status>(r.status), version};
  for (const auto& [k, v] : r.headers) res.set(k, v);
  res.body() = r.body;
  res.keep_alive(keep_alive);
  // Must follow the body assignment, since it derives Content-Length from the body.
  res.prepare_payload();
  return res;
}

asio::awaitable<void> run_socket(std::shared_ptr<FakeSyncServer::State> state, tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  // Lives outside the loop because a read may take in bytes of the next request, which the next
  // pass must find here.
  beast::flat_buffer buffer;
  for (;;) {
    // The head first: plain HTTP may go to the data plane, which streams bodies itself.
    http::request_parser<http::empty_body> head;
    // Beast checks Content-Length against the limit while parsing the head, so its default would
    // reject a large upload before the data plane could stream it.
    head.body_limit(boost::none);
    auto [hec, hn] = co_await http::async_read_header(stream, buffer, head, asio::as_tuple(use_awaitable));
    if (hec) co_return;
    korvel::test::FakeDataPlane* data_plane;
    {
      std::lock_guard l(state->mutex);
      // Read again for each request, so a change also reaches connections that are kept open.
      data_plane = state->data_plane;
    }
    if (data_plane && !websocket::is_upgrade(head.get())) {
      if (!co_await data_plane->serve(stream, buffer, head)) co_return;
      continue;
    }
    // Continues from the head already parsed; only the body remains to be read, now limited to 512
    // MiB.
    http::request_parser<http::string_body> parser(std::move(head));
    parser.body_limit(512ull * 1024 * 1024);
    auto [ec, n] = co_await http::async_read(stream, buffer, parser, asio::as_tuple(use_awaitable));
    if (ec) co_return;
    auto req = parser.release();
    HttpRequest request = to_request(req);
    if (websocket::is_upgrade(req)) {
      int status = 0;
      {
        std::lock_guard l(state->mutex);
        state->upgrades.push_back(request);
        // Counted after the push, so the first upgrade is attempt 1; refused and unanswered ones
        // count too.
        int attempt = static_cast<int>(state->upgrades.size());
        // The gate runs with the state mutex held, so it must not call server methods that lock
        // it.
        if (state->gate) status = state->gate(attempt, request);
      }
      if (status == 0) {
        co_await run_websocket(state, std::move(stream), std::move(req));
        // The stream has been moved into the WebSocket, so this loop cannot go on.
        co_return;
      }
      if (status < 0) { // never answer: the client's handshake must time out
        // Waiting keeps the stream in this frame, and so the TCP connection open, for up to an
        // hour or until the server is destroyed.
        asio::steady_timer forever(co_await asio::this_coro::executor, std::chrono::hours(1));
        co_await forever.async_wait(asio::as_tuple(use_awaitable));
        co_return;
      }
      HttpResponse refusal{status, {{"content-type", "text/plain"}}, "refused"};
      co_await http::async_write(stream, to_response(refusal, req.version(), false), asio::as_tuple(use_awaitable));
      co_return;
    }
    std::optional<HttpResponse> cloud_answer;
    if (!data_plane) cloud_answer = co_await serve_cloud_http(state, stream, req);
    if (cloud_answer && cloud_answer->status == 0) co_return; // answered and closed (a stalled download)
    FakeSyncServer::HttpHandler handler;
    {
      std::lock_guard l(state->mutex);
      // Copied out so that the handler runs without the lock and may call the server's own
      // methods.
      handler = state->http_handler;
    }
    // The cloud's answer comes first, then the test's handler, then a plain 404.
    HttpResponse response = cloud_answer ? *cloud_answer
                            : handler    ? handler(request)
                                         : HttpResponse{404, {}, "not found"};
    bool keep = req.keep_alive();
    auto [wec, wn] =
        co_await http::async_write(stream, to_response(response, req.version(), keep), asio::as_tuple(use_awaitable));
    if (wec || !keep) co_return;
  }
}

asio::awaitable<void> accept_loop(std::shared_ptr<FakeSyncServer::State> state) {
  for (;;) {
    auto [ec, socket] = co_await state->acceptor.async_accept(asio::as_tuple(use_awaitable));
    if (ec) co_return;
    // A strand per socket keeps that connection's reads, writes and pushes from overlapping.
    asio::co_spawn(asio::make_strand(state->io), run_socket(state, std::move(socket)), asio::detached);
  }
}

} // namespace

// Port 0 lets the system pick a free port. Listening starts before the thread does, so port() is
// valid and clients can connect as soon as the constructor returns.
FakeSyncServer::FakeSyncServer(std::string game_name) : state_(std::make_shared<State>(std::move(game_name))) {
  state_->owner = this;
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
  state_->acceptor.open(ep.protocol());
  state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  state_->acceptor.bind(ep);
  state_->acceptor.listen();
  state_->port = state_->acceptor.local_endpoint().port();
  asio::co_spawn(state_->io, accept_loop(state_), asio::detached);
  state_->thread = std::thread([s = state_] { s->io.run(); });
}

FakeSyncServer::~FakeSyncServer() {
  state_->io.stop();
  // After the join no other thread uses the acceptor or the suspended coroutines, so they can be
  // torn down from here.
  if (state_->thread.joinable()) state_->thread.join();
  beast::error_code ec;
  state_->acceptor.close(ec);
  // Destroys every suspended coroutine without resuming it, which releases the state.
  state_->io.shutdown();
}

uint16_t FakeSyncServer::port() const { return state_->port; }

// The game and token go in as given, without escaping.
std::string FakeSyncServer::ws_url(const std::string& token, const std::string& game) const {
  return "ws://127.0.0.1:" + std::to_string(state_->port) + "/sync/" + game + "?token=" + token;
}

std::string FakeSyncServer::http_base() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

void FakeSyncServer::set_script(Script script) {
  std::lock_guard l(state_->mutex);
  state_->script = std::move(script);
}
void FakeSyncServer::set_upgrade_gate(UpgradeGate gate) {
  std::lock_guard l(state_->mutex);
  state_->gate = std::move(gate);
}
void FakeSyncServer::set_data_plane(korvel::test::FakeDataPlane* data_plane) {
  std::lock_guard l(state_->mutex);
  state_->data_plane = data_plane;
}

void FakeSyncServer::set_http_handler(HttpHandler handler) {
  std::lock_guard l(state_->mutex);
  state_->http_handler = std::move(handler);
}

// Only stores the file; connected clients are not told.
void FakeSyncServer::put_cloud_file(const std::string& path, std::string content, bool is_binary, double mtime) {
  std::lock_guard l(state_->mutex);
  state_->cloud[path] = CloudFile{std::move(content), is_binary, mtime};
}
std::optional<CloudFile> FakeSyncServer::cloud_file(const std::string& path) const {
  std::lock_guard l(state_->mutex);
  auto it = state_->cloud.find(path);
  if (it == state_->cloud.end()) return std::nullopt;
  return it->second;
}
std::map<std::string, CloudFile> FakeSyncServer::cloud_files() const {
  std::lock_guard l(state_->mutex);
  return state_->cloud;
}
void FakeSyncServer::set_conflict_all(bool on) {
  std::lock_guard l(state_->mutex);
  state_->conflict_all = on;
}
void FakeSyncServer::set_inline_limit(std::size_t bytes) {
  std::lock_guard l(state_->mutex);
  state_->inline_limit = bytes;
}
std::string FakeSyncServer::hash_of(const std::string& bytes) { return Sha256::of(bytes); }

std::vector<RecordedFrame> FakeSyncServer::frames() const {
  std::lock_guard l(state_->mutex);
  return state_->frames;
}
std::vector<std::string> FakeSyncServer::text_frames() const {
  std::lock_guard l(state_->mutex);
  std::vector<std::string> out;
  for (const auto& f : state_->frames)
    if (f.kind == RecordedFrame::Text) out.push_back(f.payload);
  return out;
}
std::vector<HttpRequest> FakeSyncServer::upgrade_requests() const {
  std::lock_guard l(state_->mutex);
  return state_->upgrades;
}
// Counts upgrades that passed the gate and does not fall when connections end, unlike
// live_connections().
int FakeSyncServer::connections_accepted() const {
  std::lock_guard l(state_->mutex);
  return state_->accepted;
}
int FakeSyncServer::live_connections() const {
  std::lock_guard l(state_->mutex);
  return state_->live;
}

// Calls the condition without any lock, so it may use the getters above. It is tested once more at
// the deadline, so a change during the last sleep still counts.
bool FakeSyncServer::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + korvel::test::scaled(limit);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Builds the header by hand, without checking that the opcode and length make a valid frame, so
// tests can send broken ones. Opcode 1 gives the first byte 0x81.
std::string FakeSyncServer::raw_frame(uint8_t opcode, const std::string& payload, bool masked) {
  std::string out;
  out += static_cast<char>(0x80 | (opcode & 0x0F));
  const uint8_t mask_bit = masked ? 0x80 : 0;
  const uint64_t n = payload.size();
  // Lengths up to 125 fit in the second byte; 126 and 127 there announce a 2-byte or 8-byte
  // big-endian length. A payload of 300 bytes gives 126, 0x01, 0x2C.
  if (n < 126) {
    out += static_cast<char>(mask_bit | n);
  } else if (n <= 0xFFFF) {
    out += static_cast<char>(mask_bit | 126);
    out += static_cast<char>((n >> 8) & 0xFF);
    out += static_cast<char>(n & 0xFF);
  } else {
    out += static_cast<char>(mask_bit | 127);
    for (int i = 7; i >= 0; --i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  }
  // A fixed key makes the output repeatable. Masking XORs each byte with the key in turn, so "Hi"
  // (0x48 0x69) becomes 0x5A 0x5D.
  const char key[4] = {0x12, 0x34, 0x56, 0x78};
  if (masked) out.append(key, 4);
  for (std::size_t i = 0; i < payload.size(); ++i)
    out += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
  return out;
}

} // namespace korvel::testing
