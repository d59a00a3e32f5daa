#pragma once
// A scriptable HTTP data plane for tests, on 127.0.0.1 only: serves file bodies by
// address path (GET), accepts raw uploads (PUT .../raw?path=...) answering
// {"new_hash": ...}, and injects faults per request. It can listen on a port of its
// own or serve requests that another loopback server (the fake sync server) hands it.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvel::test {

enum class Fault {
  None,
  TruncateWithLength, // announce the full length, send half, close
  TruncateNoLength,   // no Content-Length, send half, close
  ResetMidBody,       // send half, then reset the connection
  Stall,              // send half, then go silent (until the server stops)
  Trickle,            // send the body a few bytes at a time, slowly
  WrongBody,          // send different bytes of the same length
  Oversize,           // send the body followed by extra bytes (no Content-Length)
  Status,             // answer `status` with `body` (and no new_hash for 2xx uploads)
};

struct FaultSpec {
  Fault fault = Fault::None;
  unsigned status = 200;
  std::string body{};
  std::string content_type = "application/json";
};

struct RecordedRequest {
  std::string method;
  std::string target;                         // path and query, as sent
  std::map<std::string, std::string> headers; // lower-case names
  std::uint64_t body_size = 0;
  std::string body_sha256;
};

class FakeDataPlane {
public:
  FakeDataPlane();
  ~FakeDataPlane();

  // Starts listening on 127.0.0.1 on a free port; returns the port.
  unsigned short listen();
  unsigned short port() const { return port_; }
  void stop();

  // Bodies served to GET requests of `path` (the address path without query).
  void serve_bytes(const std::string& path, std::string bytes);
  void serve_file(const std::string& path, const std::filesystem::path& file);

  // The fault applied to the next request(s) whose path starts with `path_prefix`.
  void inject(const std::string& path_prefix, FaultSpec spec, int times = 1);

  // Uploaded bodies up to this size are kept and readable with uploaded().
  void keep_uploads_up_to(std::uint64_t bytes) { keep_limit_ = bytes; }
  std::optional<std::string> uploaded(const std::string& wire_path);

  std::vector<RecordedRequest> requests();
  size_t request_count();

  // Serves one request read from `stream` whose head is in `parser` (used by a server
  // that shares its port). Returns false when the connection must close.
  using Stream = boost::beast::tcp_stream;
  boost::asio::awaitable<bool> serve(Stream& stream, boost::beast::flat_buffer& buffer,
                                     boost::beast::http::request_parser<boost::beast::http::empty_body>& parser);

private:
  boost::asio::awaitable<void> accept_loop();
  boost::asio::awaitable<void> connection(boost::asio::ip::tcp::socket socket);
  std::optional<FaultSpec> take_fault(const std::string& path);
  boost::asio::awaitable<bool> serve_get(Stream& stream, const std::string& path, std::optional<FaultSpec> fault);
  boost::asio::awaitable<bool> serve_put(Stream& stream, boost::beast::flat_buffer& buffer,
                                         boost::beast::http::request_parser<boost::beast::http::empty_body>& parser,
                                         RecordedRequest& rec, std::optional<FaultSpec> fault);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  std::thread thread_;
  unsigned short port_ = 0;
  std::uint64_t keep_limit_ = 16 << 20;

  std::mutex mutex_;
  std::map<std::string, std::string> bytes_;
  std::map<std::string, std::filesystem::path> files_;
  std::vector<std::pair<std::string, std::pair<FaultSpec, int>>> faults_;
  std::map<std::string, std::string> uploads_;
  std::vector<RecordedRequest> requests_;
};

} // namespace korvel::test
