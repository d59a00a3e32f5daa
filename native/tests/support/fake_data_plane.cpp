#include "support/fake_data_plane.hpp"

#include "core/json.hpp"
#include "core/sha256.hpp"

#include <boost/url.hpp>

#include <fstream>

namespace korvel::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::awaitable;
using asio::use_awaitable;
using tcp = asio::ip::tcp;

namespace {

// Makes an operation return its error as the first tuple element, so a client hanging up does not
// throw through the coroutine.
constexpr auto nothrow = asio::as_tuple(use_awaitable);

// Without a length the body ends where the connection closes, so the client cannot tell a cut body
// from a complete one.
std::string head_text(unsigned status, const std::string& content_type, std::optional<std::uint64_t> length) {
  std::string h = "HTTP/1.1 " + std::to_string(status) + " " +
                  std::string(http::obsolete_reason(static_cast<http::status>(status))) + "\r\n";
  h += "Content-Type: " + content_type + "\r\n";
  if (length) h += "Content-Length: " + std::to_string(*length) + "\r\n";
  h += "Connection: close\r\n\r\n";
  return h;
}

// data is only a view: the string behind it has to live until the co_await is done, which a
// temporary in the same expression does.
awaitable<bool> write_all(FakeDataPlane::Stream& stream, std::string_view data) {
  auto [ec, n] = co_await asio::async_write(stream.socket(), asio::buffer(data.data(), data.size()), nothrow);
  co_return !ec;
}

awaitable<void> pause(std::chrono::milliseconds d) {
  asio::steady_timer t(co_await asio::this_coro::executor, d);
  co_await t.async_wait(nothrow);
}

// Reads a served body in pieces: the whole of a small in-memory body, or a file in
// 64 KiB chunks so large bodies never sit in memory.
class BodySource {
public:
  // size_ can read bytes_ because members are initialised in declaration order, and bytes_ is
  // declared first.
  BodySource(std::string bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {}
  BodySource(const std::filesystem::path& file)
      : in_(file, std::ios::binary), size_(std::filesystem::file_size(file)) {}
  std::uint64_t size() const { return size_; }
  // An empty result means the end. pos_ never passes the end of bytes_, so substr cannot throw.
  std::string next(size_t max) {
    if (!in_.is_open()) {
      std::string out = bytes_.substr(pos_, max);
      pos_ += out.size();
      return out;
    }
    std::string out(max, '\0');
    in_.read(out.data(), static_cast<std::streamsize>(max));
    // The last read of a file is usually short, so the piece is trimmed to what was really read.
    out.resize(static_cast<size_t>(in_.gcount()));
    return out;
  }

private:
  std::string bytes_;
  std::ifstream in_;
  size_t pos_ = 0;
  std::uint64_t size_;
};

} // namespace

FakeDataPlane::FakeDataPlane() = default;
FakeDataPlane::~FakeDataPlane() { stop(); }

unsigned short FakeDataPlane::listen() {
  // Port 0 lets the system pick a free port, which is read back below.
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
  acceptor_.open(ep.protocol());
  acceptor_.set_option(tcp::acceptor::reuse_address(true));
  acceptor_.bind(ep);
  acceptor_.listen();
  port_ = acceptor_.local_endpoint().port();
  // Spawned before the thread starts, because run() returns at once when the context has no work.
  asio::co_spawn(io_, accept_loop(), asio::detached);
  thread_ = std::thread([this] { io_.run(); });
  return port_;
}

void FakeDataPlane::stop() {
  // The thread is stopped and joined before the acceptor is closed, so nothing else is using the
  // acceptor by then. A second call, such as the destructor's, finds no thread to join and ignores
  // the close error.
  io_.stop();
  if (thread_.joinable()) thread_.join();
  boost::system::error_code ec;
  acceptor_.close(ec); // refuse new connections from now on
}

void FakeDataPlane::serve_bytes(const std::string& path, std::string bytes) {
  std::lock_guard l(mutex_);
  bytes_[path] = std::move(bytes);
}

void FakeDataPlane::serve_file(const std::string& path, const std::filesystem::path& file) {
  std::lock_guard l(mutex_);
  files_[path] = file;
}

// Affects the next `times` requests whose path starts with prefix, whatever their method. A count
// below 1 still works once.
void FakeDataPlane::inject(const std::string& prefix, FaultSpec spec, int times) {
  std::lock_guard l(mutex_);
  faults_.push_back({prefix, {std::move(spec), times}});
}

// Looked up by the upload's `path` query parameter, not by its URL path. Uploads that met a fault
// or exceeded keep_limit_ are not found here.
std::optional<std::string> FakeDataPlane::uploaded(const std::string& wire_path) {
  std::lock_guard l(mutex_);
  auto it = uploads_.find(wire_path);
  if (it == uploads_.end()) return std::nullopt;
  return it->second;
}

std::vector<RecordedRequest> FakeDataPlane::requests() {
  std::lock_guard l(mutex_);
  return requests_;
}

size_t FakeDataPlane::request_count() {
  std::lock_guard l(mutex_);
  return requests_.size();
}

std::optional<FaultSpec> FakeDataPlane::take_fault(const std::string& path) {
  std::lock_guard l(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    // rfind limited to position 0 is a prefix test. Faults are tried in the order they were
    // injected.
    if (path.rfind(it->first, 0) != 0) continue;
    // Copied first, since the erase below would destroy it. With a count of 2, the first match
    // leaves 1 and the second removes the entry.
    FaultSpec spec = it->second.first;
    if (--it->second.second <= 0) faults_.erase(it);
    return spec;
  }
  return std::nullopt;
}

awaitable<void> FakeDataPlane::accept_loop() {
  for (;;) {
    auto [ec, socket] = co_await acceptor_.async_accept(nothrow);
    if (ec) co_return;
    asio::co_spawn(io_, connection(std::move(socket)), asio::detached);
  }
}

awaitable<void> FakeDataPlane::connection(tcp::socket socket) {
  Stream stream(std::move(socket));
  // Lives as long as the connection, because reading a header may also pull in the first body
  // bytes, which serve_put must then find here.
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::empty_body> parser;
    // Lifts the parser's default limit, which would reject large uploads.
    parser.body_limit(boost::none);
    auto [ec, n] = co_await http::async_read_header(stream, buffer, parser, nothrow);
    if (ec) co_return;
    if (!co_await serve(stream, buffer, parser)) co_return;
  }
}

awaitable<bool> FakeDataPlane::serve(Stream& stream, beast::flat_buffer& buffer,
                                     http::request_parser<http::empty_body>& parser) {
  const auto& req = parser.get();
  RecordedRequest rec;
  rec.method = std::string(req.method_string());
  rec.target = std::string(req.target());
  for (const auto& f : req) {
    std::string name(f.name_string());
    // Header names are stored in lower case, so lookups need not care how the client wrote them. A
    // repeated header keeps its last value.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    rec.headers[name] = std::string(f.value());
  }
  auto url = boost::urls::parse_origin_form(rec.target);
  // Faults and content are matched on the decoded path, or on the raw target if it cannot be
  // parsed.
  const std::string path = url ? std::string(url->path()) : rec.target;
  auto fault = take_fault(path);

  bool keep_open;
  if (req.method() == http::verb::put) {
    keep_open = co_await serve_put(stream, buffer, parser, rec, fault);
  } else {
    {
      // Recorded before the answer, so failed downloads count too. A PUT is recorded in serve_put
      // instead, once its size and hash are known.
      std::lock_guard l(mutex_);
      requests_.push_back(rec);
    }
    keep_open = co_await serve_get(stream, path, fault);
  }
  co_return keep_open;
}

awaitable<bool> FakeDataPlane::serve_get(Stream& stream, const std::string& path, std::optional<FaultSpec> fault) {
  // Checked before the lookup, so an error can be injected for a path that serves nothing.
  if (fault && fault->fault == Fault::Status) {
    co_await write_all(stream, head_text(fault->status, fault->content_type, fault->body.size()) + fault->body);
    co_return false;
  }
  std::unique_ptr<BodySource> src;
  {
    std::lock_guard l(mutex_);
    // Bytes win over a file registered under the same path. The source gets its own copy, so the
    // lock is not needed while sending.
    if (auto it = bytes_.find(path); it != bytes_.end()) src = std::make_unique<BodySource>(it->second);
    else if (auto f = files_.find(path); f != files_.end()) src = std::make_unique<BodySource>(f->second);
  }
  if (!src) {
    co_await write_all(stream, head_text(404, "text/plain", 9) + "not found");
    co_return false;
  }
  const Fault kind = fault ? fault->fault : Fault::None;
  const std::uint64_t size = src->size();
  // These two kinds omit the length: one so that the cut goes unannounced, the other so that extra
  // bytes contradict no header.
  const bool announce = kind != Fault::TruncateNoLength && kind != Fault::Oversize;
  if (!co_await write_all(stream,
                          head_text(200, "application/octet-stream", announce ? std::optional(size) : std::nullopt)))
    co_return false;

  const bool halves = kind == Fault::TruncateWithLength || kind == Fault::TruncateNoLength ||
                      kind == Fault::ResetMidBody || kind == Fault::Stall;
  // Integer division: a 5-byte body is cut after 2 bytes.
  const std::uint64_t limit = halves ? size / 2 : size;
  std::uint64_t sent = 0;
  while (sent < limit) {
    // Trickle sends 16 bytes and then rests 5 ms, so 160 bytes take ten pieces and at least 50 ms.
    const size_t piece =
        kind == Fault::Trickle ? 16 : static_cast<size_t>(std::min<std::uint64_t>(65536, limit - sent));
    std::string chunk = src->next(piece);
    // Guards against an endless loop when the file yields fewer bytes than its size promised.
    if (chunk.empty()) break;
    // XOR with a non-zero value changes every byte but not the length, so a size check alone still
    // passes.
    if (kind == Fault::WrongBody)
      for (auto& c : chunk) c = static_cast<char>(c ^ 0x5A);
    if (!co_await write_all(stream, chunk)) co_return false;
    sent += chunk.size();
    if (kind == Fault::Trickle) co_await pause(std::chrono::milliseconds(5));
  }
  // Follows the complete body: a 100-byte file arrives as 4196 bytes.
  if (kind == Fault::Oversize) co_await write_all(stream, std::string(4096, 'X'));
  if (kind == Fault::ResetMidBody) {
    beast::error_code ec;
    // Closing with a zero linger time resets the connection instead of ending it in the normal
    // way.
    stream.socket().set_option(asio::socket_base::linger(true, 0), ec);
    stream.socket().close(ec);
  }
  // Keeps the socket open and silent. stop() does not wait for this, as it halts the io context.
  if (kind == Fault::Stall) co_await pause(std::chrono::hours(1));
  co_return false;
}

awaitable<bool> FakeDataPlane::serve_put(Stream& stream, beast::flat_buffer& buffer,
                                         http::request_parser<http::empty_body>& head, RecordedRequest& rec,
                                         std::optional<FaultSpec> fault) {
  // Takes over from the header parser, so the body can be read in pieces of one chunk instead of
  // whole.
  http::request_parser<http::buffer_body> parser(std::move(head));
  Sha256 hash;
  std::string kept;
  std::vector<char> chunk(1 << 16);
  while (!parser.is_done()) {
    parser.get().body().data = chunk.data();
    parser.get().body().size = chunk.size();
    auto [ec, n] = co_await http::async_read(stream, buffer, parser, nothrow);
    // need_buffer only says that the chunk is full, so the loop goes on with a fresh one.
    if (ec == http::error::need_buffer) ec = {};
    // An upload that breaks off is neither recorded nor answered.
    if (ec) co_return false;
    // The parser leaves the unused space in size: 65536 minus 65000 left means 536 bytes arrived.
    const size_t got = chunk.size() - parser.get().body().size;
    hash.update(chunk.data(), got);
    rec.body_size += got;
    // Past the limit the bytes are still hashed and counted but no longer kept, so memory stays
    // bounded.
    if (rec.body_size <= keep_limit_) kept.append(chunk.data(), got);
  }
  rec.body_sha256 = hash.hex();
  auto url = boost::urls::parse_origin_form(rec.target);
  std::string wire_path;
  if (url)
    for (auto p : url->params())
      if (p.key == "path") wire_path = p.value;
  {
    std::lock_guard l(mutex_);
    requests_.push_back(rec);
    // With a fault the upload shows up in requests() but not in uploaded(). The size check keeps a
    // partly kept body from being stored as if it were whole.
    if (!fault && rec.body_size <= keep_limit_) uploads_[wire_path] = std::move(kept);
  }
  if (fault && fault->fault == Fault::Status) {
    co_await write_all(stream, head_text(fault->status, fault->content_type, fault->body.size()) + fault->body);
    co_return false;
  }
  std::string body = "{\"new_hash\":\"" + rec.body_sha256 + "\",\"size\":" + std::to_string(rec.body_size) + "}";
  co_await write_all(stream, head_text(200, "application/json", body.size()) + body);
  co_return false;
}

} // namespace korvel::test
