/*
 * Runs blocking GET and PUT transfers on libcurl, with one easy handle per transfer that make_easy
 * sets up alike for both directions. libcurl calls back into static functions that reach the
 * caller's handlers, file descriptor and result through a state struct on the transfer function's
 * stack. Those callbacks note their own failures in that struct, and http_get and http_put_file
 * look there before they judge libcurl's return code. Errors leave as TransferError, with
 * libcurl's texts first passed through describe to remove the address and token. The pool for
 * these calls is created on first use, after libcurl's global set-up.
 */
#include "sync/http_transfer.hpp"

#include "core/ascii.hpp"
#include "core/json.hpp"
#include "sync/endpoint.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace korvel::sync {
namespace {

constexpr size_t kMaxAnswerBody = 1 << 20;

// Both transfer_pool and make_easy come through here, so the set-up happens once whichever runs
// first, even with several threads.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// One easy handle per transfer, with the settings every transfer shares. libcurl
// takes proxies from the environment and the system's certificate store by default.
Easy make_easy(const std::string& url, char* errbuf) {
  global_init();
  Easy h(curl_easy_init());
  if (!h) throw TransferError(TransferError::Stage::Request, "could not create an HTTP client");
  const auto& lim = transfer_limits();
  const bool https = url.rfind("https:", 0) == 0;
  curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  // libcurl writes into this buffer during the transfer, so it must live as long as the handle.
  // Callers declare it before the handle, which is therefore destroyed first.
  curl_easy_setopt(h.get(), CURLOPT_ERRORBUFFER, errbuf);
  // Signals are process-wide, and several transfers run at once on different threads, so libcurl
  // must not use them for its timeouts.
  curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h.get(), CURLOPT_MAXREDIRS, lim.max_redirects);
  // A transfer that began on https may only be redirected to https, which keeps the query and its
  // token off unencrypted connections.
  curl_easy_setopt(h.get(), CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT, lim.connect_timeout_s);
  // Together with the next option this is the stall check: a speed below 1 byte per second for
  // stall_timeout_s seconds ends the transfer. There is no limit on total time, so a large file
  // may take as long as it needs while bytes flow.
  curl_easy_setopt(h.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h.get(), CURLOPT_LOW_SPEED_TIME, lim.stall_timeout_s);
  curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  return h;
}

// libcurl's description of a failure, without the address (its query holds the token).
std::string describe(CURLcode code, const char* errbuf, const std::string& url) {
  // The buffer holds the more detailed text but stays empty for some failures; the generic text
  // for the code then stands in.
  std::string text = errbuf && *errbuf ? errbuf : curl_easy_strerror(code);
  // An empty url would be found at position 0 again and again, so the check on it keeps the loop
  // from running forever.
  for (size_t pos; !url.empty() && (pos = text.find(url)) != std::string::npos;)
    text.replace(pos, url.size(), "<address>");
  return redact_token(std::move(text));
}

long response_code(CURL* h) {
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The pointers are borrowed from http_get and valid only during its call. Exceptions must not pass
// through libcurl's C frames, so the callbacks store their text in local_error and http_get throws
// it again.
struct GetState {
  CURL* easy = nullptr;
  const std::function<bool(long)>* on_head = nullptr;
  const std::function<void(std::string_view)>* on_chunk = nullptr;
  bool head_done = false;
  bool stopped_at_head = false;
  std::optional<std::string> local_error;
};

// The final answer's head is complete when its blank line arrives and it is not a
// redirect that libcurl will follow.
size_t get_header(char* data, size_t size, size_t n, void* user) {
  auto* st = static_cast<GetState*>(user);
  const size_t len = size * n;
  // Trailer lines after a chunked body arrive here too and must not trigger on_head a second time.
  if (st->head_done) return len;
  std::string_view line(data, len);
  if (line == "\r\n" || line == "\n") {
    long status = response_code(st->easy);
    // With a 302 followed by a 200, this runs for both blank lines but only the 200 reaches
    // on_head. Interim answers such as 100 are skipped as well.
    if (status >= 200 && !is_redirect(status)) {
      st->head_done = true;
      try {
        if (!(*st->on_head)(status)) {
          st->stopped_at_head = true;
          // Any count other than len makes libcurl fail the transfer; stopped_at_head lets
          // http_get tell this wanted stop from a real error.
          return 0; // aborts the transfer before any body byte is read
        }
      } catch (const std::exception& e) {
        st->local_error = e.what();
        return 0;
      }
    }
  }
  return len;
}

size_t get_body(char* data, size_t size, size_t n, void* user) {
  auto* st = static_cast<GetState*>(user);
  try {
    (*st->on_chunk)(std::string_view(data, size * n));
  } catch (const std::exception& e) {
    st->local_error = e.what();
    return CURL_WRITEFUNC_ERROR;
  }
  return size * n;
}

struct PutState {
  int fd = -1;
  std::optional<std::string> read_error;
  PutResult* result = nullptr;
};

// Returning 0 tells libcurl that the file has ended. A read interrupted by a signal is tried
// again, and other errors abort the upload with their text kept for http_put_file.
size_t put_read(char* buf, size_t size, size_t n, void* user) {
  auto* st = static_cast<PutState*>(user);
  const size_t want = std::min<size_t>(size * n, 4096);
  for (;;) {
    ssize_t got = ::read(st->fd, buf, want);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) continue;
    st->read_error = std::strerror(errno);
    return CURL_READFUNC_ABORT;
  }
}

size_t put_body(char* data, size_t size, size_t n, void* user) {
  auto* st = static_cast<PutState*>(user);
  const size_t len = size * n;
  auto& body = st->result->body;
  // With 1,048,000 bytes stored, a 1,000-byte chunk adds only 576. The full length is still
  // returned, because a smaller count would abort the transfer over an answer that is merely long.
  if (body.size() < kMaxAnswerBody) body.append(data, std::min(len, kMaxAnswerBody - body.size()));
  return len;
}

} // namespace

// make_easy reads the limits for each new handle, so a change affects later transfers, not running
// ones. Nothing locks them.
TransferLimits& transfer_limits() {
  static TransferLimits limits;
  return limits;
}

boost::asio::thread_pool& transfer_pool() {
  // Initialise libcurl (and with it OpenSSL) before the pool exists, so that at exit
  // the pool joins its threads before OpenSSL's own clean-up: a transfer thread that
  // outlived that clean-up would leak its per-thread crypto state.
  global_init();
  // Four threads, so at most four blocking jobs run at once and further ones queue.
  static boost::asio::thread_pool pool(4);
  return pool;
}

long http_get(const std::string& url, const std::function<bool(long)>& on_head,
              const std::function<void(std::string_view)>& on_chunk, long receive_buffer) {
  char errbuf[CURL_ERROR_SIZE] = {0};
  Easy h = make_easy(url, errbuf);
  GetState st;
  st.easy = h.get();
  st.on_head = &on_head;
  st.on_chunk = &on_chunk;
  curl_easy_setopt(h.get(), CURLOPT_HEADERFUNCTION, get_header);
  curl_easy_setopt(h.get(), CURLOPT_HEADERDATA, &st);
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, get_body);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &st);
  if (receive_buffer > 0) curl_easy_setopt(h.get(), CURLOPT_BUFFERSIZE, receive_buffer);
  CURLcode rc = curl_easy_perform(h.get());
  // This must come before the check of rc, which holds an error here although the caller asked for
  // the stop.
  if (st.stopped_at_head) return response_code(h.get());
  if (st.local_error) throw TransferError(TransferError::Stage::Local, *st.local_error);
  if (rc != CURLE_OK) {
    auto stage = st.head_done ? TransferError::Stage::Stream : TransferError::Stage::Request;
    throw TransferError(stage, describe(rc, errbuf, url));
  }
  long status = response_code(h.get());
  // A redirect status with nothing to follow, such as a 302 without a Location, never sets
  // head_done, so on_head hears of it here. Its answer no longer matters, as the transfer is over.
  if (!st.head_done) on_head(status);
  return status;
}

PutResult http_put_file(const std::string& url, int fd, std::uint64_t size) {
  char errbuf[CURL_ERROR_SIZE] = {0};
  Easy h = make_easy(url, errbuf);
  PutResult result;
  PutState st{fd, std::nullopt, &result};
  Slist headers(curl_slist_append(nullptr, "Content-Type: application/octet-stream"));
  // Appending returns the head of the list, so ownership is given up for the call and taken back
  // from its result. A header name with no value tells libcurl to leave that header out. The list
  // must outlive the transfer.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));
  curl_easy_setopt(h.get(), CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h.get(), CURLOPT_READFUNCTION, put_read);
  curl_easy_setopt(h.get(), CURLOPT_READDATA, &st);
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, put_body);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &st);
  CURLcode rc = curl_easy_perform(h.get());
  // Checked first because rc would only say that a callback aborted, while read_error holds the
  // system's reason.
  if (st.read_error)
    throw TransferError(TransferError::Stage::Request, "reading the local file failed: " + *st.read_error);
  if (rc != CURLE_OK) throw TransferError(TransferError::Stage::Request, describe(rc, errbuf, url));
  result.status = response_code(h.get());
  char* ct = nullptr;
  // The pointer belongs to the handle, so the text is copied before the handle is cleaned up.
  if (curl_easy_getinfo(h.get(), CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) result.content_type = ct;
  return result;
}

std::string decode_body_text(std::string_view body, std::string_view content_type) {
  // Byte-order marks decide first.
  if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") return json::sanitize_utf8(body.substr(3));
  auto latin1 = [](std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
      if (c < 0x80) out += static_cast<char>(c);
      else {
        // Code points 0x80 to 0xFF take two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return out;
  };
  const std::string ct = ascii_lower(content_type);
  auto pos = ct.find("charset=");
  if (pos != std::string::npos) {
    std::string cs = ct.substr(pos + 8);
    cs = cs.substr(0, cs.find_first_of("; "));
    // For "utf-8" in quotes the closing quote is at index 6, so five characters from index 1 are
    // kept.
    if (!cs.empty() && cs.front() == '"') cs = cs.substr(1, cs.find('"', 1) - 1);
    if (cs == "iso-8859-1" || cs == "latin1" || cs == "us-ascii" || cs == "windows-1252") return latin1(body);
  }
  return json::sanitize_utf8(body);
}

} // namespace korvel::sync
