/*
 * Runs the updater's two kinds of GET over libcurl: one collects a small answer in memory, the
 * other hands the body on piece by piece. Both take a handle with shared settings from make_easy
 * and receive data through on_body, which counts bytes in a Sink and calls its chunk function.
 * Exceptions must not pass through libcurl's C code, so on_body records a failure in the Sink and
 * aborts the transfer; fetch_stream throws it again once curl_easy_perform has returned.
 */
#include "updater/update_fetch.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>

namespace korvel::updater {
namespace {

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// The handle keeps the errbuf pointer, so the caller's buffer must outlive it; both callers
// declare it before the handle.
Easy make_easy(const std::string& url, const FetchLimits& limits, char* errbuf) {
  if (!fetch_allowed(url)) throw FetchError("update addresses must use https");
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  Easy h(curl_easy_init());
  if (!h) throw FetchError("could not create an HTTP client");
  const bool https = url.rfind("https:", 0) == 0;
  curl_easy_setopt(h.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(h.get(), CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h.get(), CURLOPT_PROTOCOLS_STR, https ? "https" : "http");
  // An https address may redirect, at most five times and to https only; a plain http address
  // follows no redirect.
  curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, https ? 1L : 0L);
  curl_easy_setopt(h.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT, limits.connect_timeout_s);
  curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h.get(), CURLOPT_USERAGENT, "korvel-updater");
  return h;
}

std::string describe(CURLcode code, const char* errbuf) {
  // Only libcurl's generic text: its buffer may quote the address.
  (void)errbuf;
  return curl_easy_strerror(code);
}

struct Sink {
  uint64_t limit = 0;
  uint64_t seen = 0;
  bool over = false;
  std::optional<std::string> local_error;
  std::function<void(std::string_view)> chunk;
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<Sink*>(user);
  const size_t len = size * n;
  s->seen += len;
  if (s->seen > s->limit) {
    s->over = true;
    return CURL_WRITEFUNC_ERROR;
  }
  try {
    s->chunk(std::string_view(data, len));
  } catch (const std::exception& e) {
    s->local_error = e.what();
    return CURL_WRITEFUNC_ERROR;
  }
  return len;
}

} // namespace

bool fetch_allowed(std::string_view url) {
  if (url.starts_with("https://")) return true;
  constexpr std::string_view loopback = "http://127.0.0.1";
  // The next character must be ':' or '/', so a longer host name that merely begins with the
  // loopback address is refused, and so is the bare address.
  return url.starts_with(loopback) && url.size() > loopback.size() &&
         (url[loopback.size()] == ':' || url[loopback.size()] == '/');
}

Fetched fetch_small(const std::string& url, const FetchLimits& limits) {
  char errbuf[CURL_ERROR_SIZE] = {0};
  Easy h = make_easy(url, limits, errbuf);
  Fetched out;
  Sink sink;
  sink.limit = 1 << 20;
  sink.chunk = [&out](std::string_view d) { out.body.append(d); };
  curl_easy_setopt(h.get(), CURLOPT_TIMEOUT, limits.total_timeout_s);
  curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &sink);
  CURLcode rc = curl_easy_perform(h.get());
  // Checked before rc, because aborting from on_body also makes curl_easy_perform fail, and the
  // generic write error would hide the cause.
  if (sink.over) throw FetchError("the update server's answer is too large");
  if (rc != CURLE_OK) throw FetchError("the update server could not be reached: " + describe(rc, errbuf));
  curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &out.status);
  return out;
}

void fetch_stream(const std::string& url, const FetchLimits& limits, const std::function<void(uint64_t)>& on_length,
                  const std::function<void(std::string_view)>& on_chunk) {
  char errbuf[CURL_ERROR_SIZE] = {0};
  Easy h = make_easy(url, limits, errbuf);
  CURL* easy = h.get();
  bool started = false;
  Sink sink;
  sink.limit = limits.max_bytes;
  sink.chunk = [&](std::string_view d) {
    // The head is complete when the first body bytes arrive, so status and length are judged here,
    // before an error page could reach on_chunk.
    if (!started) {
      started = true;
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      if (status < 200 || status > 299)
        throw FetchError("the update download answered status " + std::to_string(status));
      curl_off_t length = -1;
      curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (length > 0 && uint64_t(length) > limits.max_bytes) throw FetchError("the update package is too large");
      on_length(length > 0 ? uint64_t(length) : 0);
    }
    on_chunk(d);
  };
  // A download has no total time limit; it is aborted when it stays below 1 byte per second for
  // stall_timeout_s seconds.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.stall_timeout_s);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  CURLcode rc = curl_easy_perform(easy);
  if (sink.over) throw FetchError("the update package is too large");
  if (sink.local_error) throw FetchError(*sink.local_error);
  if (rc != CURLE_OK) throw FetchError("the update download failed: " + describe(rc, errbuf));
  // An empty body never calls on_body, so the status is checked here too, and on_length still gets
  // its one call.
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) throw FetchError("the update download answered status " + std::to_string(status));
  if (!started) on_length(0);
}

} // namespace korvel::updater
