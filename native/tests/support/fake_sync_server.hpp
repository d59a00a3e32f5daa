#pragma once
// A sync server for tests, on 127.0.0.1 only. By default it speaks the sync protocol
// with a small in-memory cloud: subscribe gets a snapshot, put/delete get ack or
// conflict, get_file gets file_content (or file_ref above the inline limit, served on
// the same port, which also takes raw uploads into the cloud), and changes made "by
// someone else" are pushed to every connection. Each test can script the upgrade answer and
// whole connections (drop, stay silent, send malformed or hand-built frames), and
// plain HTTP requests on the same port go to a pluggable handler. Every client frame
// is recorded with its arrival time.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel::test {
class FakeDataPlane;
}

namespace korvel::testing {

struct CloudFile {
  std::string content; // raw bytes
  bool is_binary = false;
  double mtime = 1700000000.0;
};

struct RecordedFrame {
  enum Kind { Text, Binary, Ping, Pong, Close } kind = Text;
  int connection = 0; // 1-based index of the accepted connection
  std::string payload;
  std::chrono::steady_clock::time_point at;
};

struct HttpRequest {
  std::string method;
  std::string target;                         // path and query, as sent
  std::map<std::string, std::string> headers; // names lower-cased
  std::string body;
};

// A raw upload the cloud accepted (its body went into the cloud).
struct RawUpload {
  std::string path;
  std::uint64_t size = 0;
  std::string new_hash;
  std::optional<std::string> expected_hash;
};

struct HttpResponse {
  int status = 404;
  std::map<std::string, std::string> headers;
  std::string body;
};

class FakeSyncServer;

// One accepted WebSocket connection, as a script sees it. Operations run on the
// connection's own strand; use them only from the script coroutine.
class FakeConnection {
public:
  virtual ~FakeConnection() = default;
  virtual int index() const = 0;
  virtual FakeSyncServer& server() = 0;
  // The next text frame from the client (pings and pongs are recorded and answered on
  // the way); nullopt when the client closed or the connection failed.
  virtual boost::asio::awaitable<std::optional<std::string>> read_text() = 0;
  virtual boost::asio::awaitable<void> send_text(std::string text) = 0;
  // Bytes written straight to the TCP socket: hand-built frames (masked, bad opcodes).
  virtual boost::asio::awaitable<void> send_raw(std::string bytes) = 0;
  virtual boost::asio::awaitable<void> send_ping(std::string payload) = 0;
  virtual boost::asio::awaitable<void> send_binary(std::string bytes) = 0;
  virtual boost::asio::awaitable<void> close() = 0; // a close frame, then the socket
  virtual void drop() = 0;                          // the TCP connection, no close frame
  virtual boost::asio::awaitable<void> sleep(std::chrono::milliseconds ms) = 0;
  // Keeps reading (and answering pings) for `ms` without answering any message.
  virtual boost::asio::awaitable<void> ignore_for(std::chrono::milliseconds ms) = 0;
  // The default behaviour: the cloud protocol until the client goes away.
  virtual boost::asio::awaitable<void> serve_cloud() = 0;
};

class FakeSyncServer {
public:
  using Script = std::function<boost::asio::awaitable<void>(FakeConnection&)>;
  // Status for the upgrade of attempt `n` (1-based, counting every upgrade request);
  // 0 accepts it; a negative status never answers (the TCP connection stays open).
  using UpgradeGate = std::function<int(int attempt, const HttpRequest& request)>;
  using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

  explicit FakeSyncServer(std::string game_name = "Test Game");
  ~FakeSyncServer();
  FakeSyncServer(const FakeSyncServer&) = delete;
  FakeSyncServer& operator=(const FakeSyncServer&) = delete;

  uint16_t port() const;
  // "ws://127.0.0.1:{port}/sync/{game}?token={token}"
  std::string ws_url(const std::string& token = "tok", const std::string& game = "1") const;
  std::string http_base() const; // "http://127.0.0.1:{port}"

  void set_script(Script script);          // every later connection; null restores the cloud
  void set_upgrade_gate(UpgradeGate gate); // null accepts every upgrade
  void set_http_handler(HttpHandler handler);
  // Plain HTTP requests (downloads by reference, raw uploads) go to `data_plane`,
  // which must outlive the server; null restores the handler above.
  void set_data_plane(korvel::test::FakeDataPlane* data_plane);

  // The cloud.
  void put_cloud_file(const std::string& path, std::string content, bool is_binary = false,
                      double mtime = 1700000000.0);
  std::optional<CloudFile> cloud_file(const std::string& path) const;
  std::map<std::string, CloudFile> cloud_files() const;
  // When set, every put_file and delete_file is answered with conflict.
  void set_conflict_all(bool on);
  // Files larger than this are announced by file_ref (url on this server) rather than
  // sent inline; 0 (the default) sends everything inline.
  void set_inline_limit(std::size_t bytes);
  static std::string hash_of(const std::string& bytes);

  // A change made in the cloud by someone else: the file is stored and a patch (or a
  // delete) with `source` ("agent", "user" or "external") goes to every live connection.
  void push_patch(const std::string& path, std::string content, bool is_binary = false,
                  const std::string& source = "agent");
  void push_delete(const std::string& path, const std::string& source = "agent");
  // Any server frame, to every live connection, after the frames already being sent.
  void push(const std::string& text);

  // get_file of `path` is answered `delay` later with the content it had when asked;
  // the connection goes on serving meanwhile. Zero removes the delay.
  void set_answer_delay(const std::string& path, std::chrono::milliseconds delay);
  // get_file of `path` is answered with the first half of the content, marked truncated
  // and carrying the whole file's hash.
  void cut_short_answers(const std::string& path);
  // Downloads of `path` by reference send half the body and then go silent until
  // release_stalled_downloads(), which drops them (the client sees the body cut short).
  void stall_downloads(const std::string& path);
  void release_stalled_downloads();
  // Downloads now held silent by a stall (the body's first half sent).
  int stalled_download_count() const;
  // Raw uploads taken by the cloud itself (when no data plane is set), in order.
  std::vector<RawUpload> raw_uploads() const;

  // What happened.
  std::vector<RecordedFrame> frames() const;
  std::vector<std::string> text_frames() const;
  std::vector<HttpRequest> upgrade_requests() const;
  int connections_accepted() const;
  int live_connections() const;

  // Polls `condition` until it holds or `limit` passes (test synchronisation only;
  // never used to assert durations).
  static bool wait_until(const std::function<bool()>& condition,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

  // A WebSocket frame as raw bytes (FIN set), optionally masked.
  static std::string raw_frame(uint8_t opcode, const std::string& payload, bool masked);

  struct State; // shared with the connections

private:
  std::shared_ptr<State> state_;
};

} // namespace korvel::testing
