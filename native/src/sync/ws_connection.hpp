#pragma once
// One client WebSocket connection to the sync server, over TCP or TLS. The only place
// that knows Beast's client types: the session sees text frames and failures.
#include "core/error.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace korvel::sync {

struct WsSettings {
  std::size_t max_message_bytes = 16 * 1024 * 1024; // whole message and single frame
  std::size_t write_buffer_bytes = 131072;
  // A silent peer must not hang an attempt or a connection forever: the attempt
  // (resolve, TCP, TLS, upgrade) gets this long, a live connection this long without
  // receiving anything (the session's pings make a live server answer well within it).
  std::chrono::milliseconds handshake_timeout{30000};
  std::chrono::milliseconds idle_timeout{45000};
};

// A failed attempt: the client's description (never the URL, whose query holds the
// token), and the HTTP status when the server answered the upgrade with one.
class ConnectError : public Exception {
public:
  ConnectError(std::string text, int status) : Exception(std::move(text)), http_status(status) {}
  int http_status;
};

struct InboundFrame {
  enum Kind { Text, Ignored, Closed, EndOfStream, Error } kind = Ignored;
  std::string text; // the frame's text, or the error's description
};

class WsConnection {
public:
  // `executor` must be the caller's strand: every operation and abort() run on it.
  static std::unique_ptr<WsConnection> create(boost::asio::any_io_executor executor, const std::string& url,
                                              const WsSettings& settings);
  virtual ~WsConnection() = default;

  // Resolves, connects (each address in turn), runs TLS for "wss" (system roots,
  // host name checked) and the upgrade. Throws ConnectError.
  virtual boost::asio::awaitable<void> connect() = 0;
  // One text frame, flushed. Throws boost::system::system_error.
  virtual boost::asio::awaitable<void> send_text(const std::string& text) = 0;
  virtual boost::asio::awaitable<void> ping() = 0;
  // The next message: a text frame, or how the stream ended. Pings are answered with
  // pongs carrying the same payload; pongs and binary messages come back as Ignored.
  virtual boost::asio::awaitable<InboundFrame> read() = 0;
  // Ends the connection at once (no close frame) and fails every operation in flight,
  // including an attempt that is still connecting.
  virtual void abort() = 0;
};

} // namespace korvel::sync
