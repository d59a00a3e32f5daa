#pragma once
// Blocking HTTP transfers of the data plane on libcurl, run on a small bounded pool of
// their own so a slow transfer never occupies the task runtime. Bodies are streamed in
// both directions; nothing holds a whole file in memory.
#include "core/error.hpp"

#include <boost/asio.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace korvel::sync {

struct TransferLimits {
  long connect_timeout_s = 30; // to establish the connection (and TLS)
  long stall_timeout_s = 60;   // a transfer with no progress for this long fails
  long max_redirects = 5;      // never from https to http
};

// Process-wide limits; tests lower them to exercise stalls quickly.
TransferLimits& transfer_limits();

// A failed transfer. `stage` tells whether the answer's head had arrived: failures
// before it are request failures, later ones are body (stream) failures. `Local` marks
// a failure raised by our own body handler (its text is kept unchanged). Texts never
// contain the request address.
class TransferError : public Error {
public:
  enum class Stage { Request, Stream, Local };
  TransferError(Stage stage, std::string text) : Error(std::move(text)), stage_(stage) {}
  Stage stage() const { return stage_; }

private:
  Stage stage_;
};

// GET `url`. `on_head(status)` is called once with the final status; returning false
// ends the transfer without reading the body. `on_chunk` receives the body as it
// arrives; it throws korvel::Error to abort. `receive_buffer` (bytes, 0: libcurl's
// default) bounds the chunks. Returns the final status.
long http_get(const std::string& url, const std::function<bool(long)>& on_head,
              const std::function<void(std::string_view)>& on_chunk, long receive_buffer = 0);

struct PutResult {
  long status = 0;
  std::string body;         // at most the first MiB of the answer
  std::string content_type; // the answer's Content-Type, empty when none
};

// PUT `size` bytes read from `fd` in 4096-byte chunks, with Content-Type
// application/octet-stream and no "Expect: 100-continue".
PutResult http_put_file(const std::string& url, int fd, std::uint64_t size);

// Runs blocking transfer code on the transfer pool and resumes the caller with its
// result or exception.
boost::asio::thread_pool& transfer_pool();

namespace detail {
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> invoke_transfer(F fn) {
  co_return fn();
}
} // namespace detail

// Same shape as Runtime::run_blocking: the job is taken by reference and moved into a
// named local, since GCC 12 destroys a coroutine's by-value prvalue argument twice.
template <class F>
auto on_transfer_pool(F&& fn) -> boost::asio::awaitable<std::invoke_result_t<std::decay_t<F>&>> {
  using R = std::invoke_result_t<std::decay_t<F>&>;
  std::decay_t<F> job(std::forward<F>(fn));
  auto op = boost::asio::co_spawn(transfer_pool().get_executor(), detail::invoke_transfer(std::move(job)),
                                  boost::asio::use_awaitable);
  if constexpr (std::is_void_v<R>) {
    co_await std::move(op);
  } else {
    R result = co_await std::move(op);
    co_return result;
  }
}

// Decodes an answer body to text by its Content-Type charset (UTF-8 when none; a
// byte-order mark wins; invalid sequences become U+FFFD).
std::string decode_body_text(std::string_view body, std::string_view content_type);

} // namespace korvel::sync
