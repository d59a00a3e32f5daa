/*
 * Delivers the crash reports waiting on disk. Starting a reporter creates the folder, installs the
 * handlers on the first start in the process and launches a thread that takes the reports newest
 * first, converts each to JSON and posts it. A file is deleted once the endpoint accepts it or
 * refuses it for good, or when it does not convert; otherwise it stays for a later start. The
 * destructor sets stop_, which ends the loop between reports and aborts a transfer under way,
 * while idle_, guarded by mutex_, tells wait_idle that the pass is over.
 */
#include "crash/sender.hpp"

#include "core/log.hpp"
#include "crash/capture.hpp"
#include "crash/report_file.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace korvel::crash {
namespace fs = std::filesystem;
namespace {

// Discards the response body; returning less than the full byte count would make libcurl fail the
// transfer.
size_t send_callback_sink(char*, size_t size, size_t nmemb, void*) { return size * nmemb; }

// A nonzero result makes libcurl abort, so send_one returns false and the report stays on disk.
int progress_callback(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

std::once_flag g_curl_once;

} // namespace

std::unique_ptr<Reporter> Reporter::start(Settings settings) {
  std::error_code ec;
  fs::create_directories(settings.folder, ec);
  std::unique_ptr<Reporter> r(new Reporter(std::move(settings)));
  static std::once_flag handlers_once;
  std::call_once(handlers_once, [&] { install_handlers(r->settings_); });
  // Started last, when settings_ is complete; the raw pointer stays valid because the destructor
  // joins the thread before the members go.
  r->sender_ = std::thread([raw = r.get()] { raw->send_pending(); });
  return r;
}

Reporter::Reporter(Settings settings) : settings_(std::move(settings)) {}

Reporter::~Reporter() {
  stop_ = true;
  if (sender_.joinable()) sender_.join();
}

bool Reporter::wait_idle(std::chrono::milliseconds timeout) {
  std::unique_lock l(mutex_);
  return cv_.wait_for(l, timeout, [&] { return idle_; });
}

void Reporter::send_pending() {
  auto done = [&] {
    std::lock_guard l(mutex_);
    idle_ = true;
    cv_.notify_all();
  };
  std::vector<fs::directory_entry> reports;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(settings_.folder, ec))
    if (e.path().extension() == kReportSuffix && e.is_regular_file()) reports.push_back(e);
  // Newest first; only the most recent few are kept.
  std::sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) {
    std::error_code e1, e2;
    return a.last_write_time(e1) > b.last_write_time(e2);
  });
  // With 23 reports the three oldest are deleted. This comes before the DSN check, so the limit
  // also holds when nothing can be sent.
  while (reports.size() > kMaxPendingReports) {
    fs::remove(reports.back().path(), ec);
    reports.pop_back();
  }
  auto endpoint = parse_dsn(settings_.dsn);
  if (!endpoint || reports.empty()) return done();
  std::call_once(g_curl_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto logger = log::get("korvel::main");
  for (const auto& r : reports) {
    if (stop_) break;
    std::ifstream in(r.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto body = report_to_json(text.str());
    if (!body) {
      fs::remove(r.path(), ec); // not a report of ours
      continue;
    }
    if (send_one(*endpoint, *body)) {
      fs::remove(r.path(), ec);
      logger->info("[crash] sent crash report {}", r.path().stem().string());
    }
  }
  done();
}

// True means the file is finished with, whether accepted or permanently refused; false keeps it.
bool Reporter::send_one(const Endpoint& endpoint, const std::string& body) {
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, ("X-Crash-Report-Key: " + endpoint.public_key).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, endpoint.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl does not copy this buffer, so `body` must outlive the transfer.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "korvel-crash-reporter/1.0.2");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, send_callback_sink);
  // Progress callbacks are off by default; without this line stop_ could not interrupt a transfer.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress_callback);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stop_);
  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    // The description of the failure only: the address is not part of the message.
    log::get("korvel::main")->warn("[crash] could not send a crash report: {}", curl_easy_strerror(rc));
    return false;
  }
  if (status >= 200 && status < 300) return true;
  // For example, 400 drops the report, while 408, 429 and 503 leave it for another start.
  const bool permanent = status >= 400 && status < 500 && status != 408 && status != 429;
  log::get("korvel::main")->warn("[crash] the crash-report endpoint answered HTTP {}", status);
  return permanent;
}

} // namespace korvel::crash
