#pragma once
// What the fake sync server's connections and its HTTP side share (internal to
// fake_sync_server*.cpp).
#include "support/fake_sync_server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <list>
#include <set>
#include <thread>

namespace korvel::testing {

// A live WebSocket connection that accepts frames pushed by the server.
class PushTarget {
public:
  virtual ~PushTarget() = default;
  virtual void push(std::string text) = 0;
};

// The server's suspended coroutines hold the state that owns their io_context, so
// the destructor drops them explicitly (what destroying the context would do).
struct DroppableIo : boost::asio::io_context {
  using boost::asio::io_context::shutdown;
};

struct FakeSyncServer::State {
  explicit State(std::string name) : game_name(std::move(name)) {}
  std::string game_name;
  DroppableIo io;
  boost::asio::ip::tcp::acceptor acceptor{io};
  std::thread thread;
  uint16_t port = 0;

  mutable std::mutex mutex; // everything below
  Script script;
  UpgradeGate gate;
  HttpHandler http_handler;
  korvel::test::FakeDataPlane* data_plane = nullptr; // serves plain HTTP when set
  std::map<std::string, CloudFile> cloud;
  bool conflict_all = false;
  std::size_t inline_limit = 0;
  std::map<std::string, std::chrono::milliseconds> answer_delays; // get_file, by path
  std::set<std::string> cut_short;                                // get_file answered truncated, by path
  std::set<std::string> stalled_downloads;                        // by wire path
  std::list<boost::asio::steady_timer*> stalls;                   // downloads now stalled
  std::vector<RawUpload> raw_uploads;
  std::map<int, std::weak_ptr<PushTarget>> connections; // live, by index
  std::vector<RecordedFrame> frames;
  std::vector<HttpRequest> upgrades;
  int accepted = 0;
  int live = 0;
  FakeSyncServer* owner = nullptr;

  void record(RecordedFrame::Kind kind, int connection, std::string payload) {
    std::lock_guard l(mutex);
    frames.push_back({kind, connection, std::move(payload), std::chrono::steady_clock::now()});
  }
};

// The cloud's own data plane, used when no FakeDataPlane is set: raw uploads
// (PUT /sync/{game}/raw?path=...) and file-reference downloads (GET /files/{path}).
// Answers nullopt for any other request. `stream` is only used to stall a download.
using CloudRequest = boost::beast::http::request<boost::beast::http::string_body>;
boost::asio::awaitable<std::optional<HttpResponse>> serve_cloud_http(std::shared_ptr<FakeSyncServer::State> state,
                                                                     boost::beast::tcp_stream& stream,
                                                                     const CloudRequest& request);

// Serves one client that asked for a WebSocket upgrade (`request`), until it leaves.
boost::asio::awaitable<void> run_websocket(std::shared_ptr<FakeSyncServer::State> state,
                                           boost::beast::tcp_stream stream, CloudRequest request);

} // namespace korvel::testing
