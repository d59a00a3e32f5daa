// The fake cloud's HTTP data plane: raw uploads into the cloud and downloads of the
// files it announced by reference, as the sync server serves them beside its socket.
#include "support/fake_sync_server_state.hpp"

#include "core/json.hpp"

#include <boost/json.hpp>
#include <boost/url.hpp>

namespace korvel::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace bj = boost::json;
using asio::use_awaitable;

namespace {

const std::map<std::string, std::string> kJson{{"content-type", "application/json"}};

HttpResponse json_answer(int status, const bj::object& body) { return {status, kJson, json::to_text(body)}; }

// The error sits one level down, as {"detail": {"code": ..., "message": ...}}.
HttpResponse refusal(int status, const std::string& code, const std::string& message) {
  return json_answer(status, bj::object{{"detail", bj::object{{"code", code}, {"message", message}}}});
}

// PUT /sync/{game}/raw?path=...&token=...[&expected_hash=...]: the body becomes the file.
HttpResponse raw_upload(FakeSyncServer::State& state, const boost::urls::url_view& url, std::string body) {
  std::optional<std::string> path, expected, token;
  // Unknown parameters are ignored, and the last of a repeated one wins.
  for (auto param : url.params()) {
    if (param.key == "path") path = param.value;
    else if (param.key == "expected_hash") expected = param.value;
    else if (param.key == "token") token = param.value;
  }
  if (!token || token->empty()) return refusal(401, "unauthorized", "missing token");
  if (!path || path->empty()) return refusal(400, "bad_request", "missing path");
  // Held from the lookup to the store, so nothing can change the file between the hash comparison
  // and the write.
  std::lock_guard l(state.mutex);
  auto it = state.cloud.find(*path);
  const std::string current = it == state.cloud.end() ? "" : FakeSyncServer::hash_of(it->second.content);
  // Without expected_hash an upload replaces whatever is there. A refused upload changes nothing
  // and is not added to raw_uploads.
  if (state.conflict_all || (expected && *expected != current))
    return refusal(409, "conflict", "the cloud holds " + (current.empty() ? std::string("no file") : current));
  const std::string hash = FakeSyncServer::hash_of(body);
  // One NUL byte anywhere marks the content as binary.
  const bool binary = body.find('\0') != std::string::npos;
  // Must come before the next line, which moves body away while its size is still needed here.
  state.raw_uploads.push_back({*path, body.size(), hash, expected});
  state.cloud[*path] = CloudFile{std::move(body), binary, 1700000200.0};
  return json_answer(200, bj::object{{"new_hash", hash}});
}

// Half the body, then silence until the stall is released; then the connection drops.
asio::awaitable<void> stall(FakeSyncServer::State& state, beast::tcp_stream& stream, unsigned version,
                            const std::string& content) {
  http::response<http::empty_body> head{http::status::ok, version};
  head.set(http::field::content_type, "application/octet-stream");
  head.set(http::field::access_control_allow_origin, "*");
  // Announces the full length although only half follows: for 10 bytes the client gets 5 and keeps
  // waiting for the rest.
  head.content_length(content.size());
  http::response_serializer<http::empty_body> serializer(head);
  // as_tuple returns errors instead of throwing them, and they are dropped here, so a download
  // whose client has left still waits for its release.
  co_await http::async_write_header(stream, serializer, asio::as_tuple(use_awaitable));
  co_await asio::async_write(stream, asio::buffer(content.data(), content.size() / 2), asio::as_tuple(use_awaitable));
  // This expiry is never reached in practice, so the wait ends by cancellation.
  asio::steady_timer silence(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
  std::list<asio::steady_timer*>::iterator mine;
  {
    std::lock_guard l(state.mutex);
    // The list holds a pointer to a local of this coroutine, so the entry has to go before the
    // coroutine ends. A list iterator stays valid while other stalls come and go. Nothing suspends
    // between this insert and the wait, so a release posted to the io thread cannot cancel the
    // timer too early.
    mine = state.stalls.insert(state.stalls.end(), &silence);
  }
  co_await silence.async_wait(asio::as_tuple(use_awaitable));
  {
    std::lock_guard l(state.mutex);
    state.stalls.erase(mine);
  }
  beast::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  stream.socket().close(ignored);
}

bool is_raw_upload_path(std::string_view path) {
  // The two fixed parts take 6 + 4 characters, so more than 10 means the game name is not empty:
  // "/sync/a/raw" has 11 and passes, "/sync//raw" has 10 and does not.
  return path.starts_with("/sync/") && path.ends_with("/raw") && path.size() > 10;
}

} // namespace

// Gives nullopt for requests that are neither a raw upload nor a download under /files/. The state
// is taken by shared pointer so that it outlives a long stall.
asio::awaitable<std::optional<HttpResponse>> serve_cloud_http(std::shared_ptr<FakeSyncServer::State> state,
                                                              beast::tcp_stream& stream, const CloudRequest& request) {
  auto parsed = boost::urls::parse_origin_form(std::string_view(request.target().data(), request.target().size()));
  if (!parsed) co_return std::nullopt;
  const std::string path = parsed->path(); // decoded
  if (request.method() == http::verb::put && is_raw_upload_path(path))
    co_return raw_upload(*state, *parsed, request.body());
  if (request.method() != http::verb::get || !path.starts_with("/files/")) co_return std::nullopt;

  // Drops the 7 characters of "/files/", so "/files/a/b.txt" looks up "a/b.txt".
  const std::string wire = path.substr(7);
  std::optional<std::string> content;
  bool stalled = false;
  {
    std::lock_guard l(state->mutex);
    // Copied under the lock, so a later patch cannot alter a body that is being sent and the mutex
    // is not held across a co_await.
    if (auto it = state->cloud.find(wire); it != state->cloud.end()) content = it->second.content;
    stalled = state->stalled_downloads.contains(wire);
  }
  // Pages in an ordinary browser read downloads from another origin (no credentials:
  // the token is in the address).
  if (!content)
    co_return HttpResponse{404, {{"content-type", "text/plain"}, {"access-control-allow-origin", "*"}}, "no such file"};
  if (!stalled)
    co_return HttpResponse{
        200, {{"content-type", "application/octet-stream"}, {"access-control-allow-origin", "*"}}, std::move(*content)};
  co_await stall(*state, stream, request.version(), *content);
  // Status 0 is no HTTP status: stall() has already written to the stream and closed it, so there
  // is nothing left to send.
  co_return HttpResponse{0, {}, {}};
}

} // namespace korvel::testing
