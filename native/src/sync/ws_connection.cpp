/*
 * Opens a client WebSocket over TCP or TLS and turns Beast's results into the frames and errors
 * the session understands. create() parses the URL and picks the stream type; connect() then
 * resolves, connects, runs TLS if needed and performs the upgrade under one time budget. Setup
 * failures become a connection object that reports them later, so callers handle them where they
 * handle failed attempts. The operations and abort() share `aborted_` and the stream without a
 * lock and so must run on one strand.
 */
#include "sync/ws_connection.hpp"

#include "core/ascii.hpp"

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/parse.hpp>

#include <optional>

namespace korvel::sync {
namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using asio::use_awaitable;

struct Target {
  bool tls = false;
  std::string host;        // for resolving and the TLS name check
  std::string host_header; // host[:port] as sent in the upgrade
  std::string port;
  std::string resource; // path and query
};

// Splits the URL into what each connection step needs. For a wss URL with host "h", no port and no
// path, `port` is "443", `host_header` is "h" and `resource` is "/". Status 0 in the errors means
// that no HTTP answer was involved.
Target parse_target(const std::string& url) {
  auto r = boost::urls::parse_uri(url);
  if (!r) throw ConnectError("invalid WebSocket URL: " + r.error().message(), 0);
  const auto& u = *r;
  Target t;
  const std::string scheme = ascii_lower(u.scheme());
  if (scheme == "wss") t.tls = true;
  else if (scheme != "ws") throw ConnectError("invalid WebSocket URL: unsupported scheme \"" + scheme + "\"", 0);
  // For an IPv6 literal this is the address without brackets, as the resolver needs it;
  // host_header below keeps the brackets.
  t.host = std::string(u.host_address());
  if (t.host.empty()) throw ConnectError("invalid WebSocket URL: missing host", 0);
  t.port = u.has_port() ? std::string(u.port()) : (t.tls ? "443" : "80");
  t.host_header = std::string(u.encoded_host_and_port());
  t.resource = std::string(u.encoded_path());
  if (t.resource.empty()) t.resource = "/";
  if (u.has_query()) t.resource += "?" + std::string(u.encoded_query());
  return t;
}

// The client side for one stream type (plain TCP or TLS over TCP).
template <class Next>
class BeastConnection final : public WsConnection {
public:
  BeastConnection(asio::any_io_executor ex, Target target, WsSettings settings, std::shared_ptr<ssl::context> tls)
      : ex_(ex),
        target_(std::move(target)),
        settings_(settings),
        tls_(std::move(tls)),
        resolver_(ex),
        ws_(make_stream(ex)) {}

  asio::awaitable<void> connect() override {
    try {
      // ConnectErrors pass through with their HTTP status; system errors from the awaited
      // operations are turned into ConnectError with status 0.
      co_await connect_steps();
    } catch (const ConnectError&) { throw; } catch (const boost::system::system_error& e) {
      throw ConnectError(describe(e.code()), 0);
    }
  }

  asio::awaitable<void> send_text(const std::string& text) override {
    ws_.text(true);
    // The buffer only points at `text`, so the caller's string must stay alive and unchanged until
    // the write completes. Beast allows one such write in flight at a time.
    co_await ws_.async_write(asio::buffer(text), use_awaitable);
  }

  asio::awaitable<void> ping() override { co_await ws_.async_ping({}, use_awaitable); }

  asio::awaitable<InboundFrame> read() override {
    // A fresh buffer for each call, so the text returned is exactly one message.
    beast::flat_buffer buffer;
    auto [ec, n] = co_await ws_.async_read(buffer, asio::as_tuple(use_awaitable));
    if (ec == websocket::error::closed) co_return InboundFrame{InboundFrame::Closed, {}};
    // The peer went away without a close frame: plain TCP end, HTTP end of stream, or TLS cut off
    // without its shutdown message.
    if (ec == asio::error::eof || ec == beast::http::error::end_of_stream || ec == ssl::error::stream_truncated)
      co_return InboundFrame{InboundFrame::EndOfStream, {}};
    // After abort() the pending read ends up here, and describe() replaces the system's text with
    // the abort text.
    if (ec) co_return InboundFrame{InboundFrame::Error, describe(ec)};
    if (!ws_.got_text()) co_return InboundFrame{InboundFrame::Ignored, {}};
    co_return InboundFrame{InboundFrame::Text, beast::buffers_to_string(buffer.data())};
  }

  void abort() override {
    // Set before the cancels, so operations that fail because of them are described as an abort.
    // The resolver and the socket are ended separately because an attempt may be waiting on
    // either; a close error on a socket not yet open does not matter.
    aborted_ = true;
    resolver_.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

private:
  websocket::stream<Next> make_stream(asio::any_io_executor ex) {
    // Only the TLS stream takes a context. For plain TCP tls_ is null and must not be
    // dereferenced.
    if constexpr (std::is_same_v<Next, beast::tcp_stream>) return websocket::stream<Next>(ex);
    else return websocket::stream<Next>(ex, *tls_);
  }

  std::string describe(const boost::system::error_code& ec) const {
    if (aborted_) return "connection aborted by stop";
    return ec.message();
  }

  asio::awaitable<void> connect_steps() {
    auto& tcp_layer = beast::get_lowest_layer(ws_);
    // The deadline is fixed before resolving, so time spent in the resolver leaves less for the
    // TCP and TLS steps.
    tcp_layer.expires_after(settings_.handshake_timeout);
    auto started = std::chrono::steady_clock::now();
    auto endpoints = co_await resolver_.async_resolve(target_.host, target_.port, use_awaitable);
    // A resolve that had already finished when abort() ran still succeeds, and connecting would
    // open the socket again; this check ends the attempt instead.
    if (aborted_) throw ConnectError("connection aborted by stop", 0);
    co_await tcp_layer.async_connect(endpoints, use_awaitable);
    if constexpr (!std::is_same_v<Next, beast::tcp_stream>) {
      auto& tls = ws_.next_layer();
      // The server name must be set before the handshake, since it travels in the first TLS
      // message and lets a server with many hosts choose its certificate.
      if (!SSL_set_tlsext_host_name(tls.native_handle(), target_.host.c_str()))
        throw ConnectError("TLS: cannot set the server name", 0);
      // Adds the host name check to the chain check that verify_peer turns on in the context.
      tls.set_verify_callback(ssl::host_name_verification(target_.host));
      co_await tls.async_handshake(ssl::stream_base::client, use_awaitable);
    }
    // From here on the WebSocket layer keeps the time.
    tcp_layer.expires_never();
    auto used = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    websocket::stream_base::timeout timeouts{};
    // The upgrade gets what is left of the budget: with 30000 ms allowed and 4000 used, 26000
    // remain. If more than the budget is used, the limit is 1 ms rather than zero or negative.
    timeouts.handshake_timeout = std::max(settings_.handshake_timeout - used, std::chrono::milliseconds(1));
    timeouts.idle_timeout = settings_.idle_timeout;
    timeouts.keep_alive_pings = false; // the session sends its own pings
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& req) { req.erase(beast::http::field::user_agent); }));
    ws_.read_message_max(settings_.max_message_bytes);
    ws_.write_buffer_bytes(settings_.write_buffer_bytes);
    // Sends each message as a single frame instead of splitting it at the write buffer's size.
    ws_.auto_fragment(false);
    websocket::response_type response;
    auto [ec] =
        co_await ws_.async_handshake(response, target_.host_header, target_.resource, asio::as_tuple(use_awaitable));
    // The server answered with something other than a switch to WebSocket; its status goes into
    // the error so callers can tell a refusal from a network failure.
    if (ec == websocket::error::upgrade_declined) {
      int status = static_cast<int>(response.result_int());
      throw ConnectError(
          "WebSocket upgrade refused: HTTP " + std::to_string(status) + " " + std::string(response.reason()), status);
    }
    if (ec) throw ConnectError(describe(ec), 0);
    timeouts.handshake_timeout = settings_.handshake_timeout; // used again for a close
    ws_.set_option(timeouts);
  }

  asio::any_io_executor ex_;
  Target target_;
  WsSettings settings_;
  // Must stay declared before ws_: members are built in this order, and make_stream reads *tls_
  // while ws_ is being built.
  std::shared_ptr<ssl::context> tls_;
  tcp::resolver resolver_;
  websocket::stream<Next> ws_;
  bool aborted_ = false;
};

// Leaves TLS 1.2 and later enabled and requires a valid peer certificate. The environment variable
// adds a CA file to the system's roots; a file that cannot be loaded throws, which create()
// reports as a failed TLS setup.
std::shared_ptr<ssl::context> client_tls_context() {
  auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
  ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                   ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  ctx->set_default_verify_paths();
  if (const char* extra = std::getenv("KORVEL_SYNC_EXTRA_CA_FILE"); extra && *extra) ctx->load_verify_file(extra);
  ctx->set_verify_mode(ssl::verify_peer);
  return ctx;
}

// A connection that could not even be set up (bad URL): fails at connect().
class FailedConnection final : public WsConnection {
public:
  explicit FailedConnection(ConnectError error) : error_(std::move(error)) {}
  asio::awaitable<void> connect() override {
    throw error_;
    // Unreachable, but it makes this function a coroutine: the error then appears when the result
    // is awaited, not at the call itself.
    co_return;
  }
  asio::awaitable<void> send_text(const std::string&) override {
    throw error_;
    co_return;
  }
  asio::awaitable<void> ping() override {
    throw error_;
    co_return;
  }
  // Reports the error as a frame instead of throwing, as the real connection's read() does.
  asio::awaitable<InboundFrame> read() override { co_return InboundFrame{InboundFrame::Error, error_.what()}; }
  void abort() override {}

private:
  ConnectError error_;
};

} // namespace

std::unique_ptr<WsConnection> WsConnection::create(asio::any_io_executor executor, const std::string& url,
                                                   const WsSettings& settings) {
  // ConnectError already has its full text and is kept as it is; other exceptions get the TLS
  // setup prefix and status 0.
  try {
    Target target = parse_target(url);
    if (target.tls)
      return std::make_unique<BeastConnection<beast::ssl_stream<beast::tcp_stream>>>(executor, std::move(target),
                                                                                     settings, client_tls_context());
    return std::make_unique<BeastConnection<beast::tcp_stream>>(executor, std::move(target), settings, nullptr);
  } catch (const ConnectError& e) { return std::make_unique<FailedConnection>(e); } catch (const std::exception& e) {
    return std::make_unique<FailedConnection>(ConnectError(std::string("TLS setup failed: ") + e.what(), 0));
  }
}

} // namespace korvel::sync
