/*
 * Carries out shell requests through the application's window and opener ports. focus_main() and
 * open_externally() are best effort and swallow or log standard exceptions, while
 * parse_external_url() and open_checked_url() throw to their caller. The last two belong together:
 * open_checked_url() does no checking itself, so text from a page must pass parse_external_url()
 * first.
 */
#include "desktop/shell.hpp"

#include "core/error.hpp"
#include "core/log.hpp"
#include "core/runtime.hpp"
#include "desktop/url_parts.hpp"

#include <fmt/format.h>

namespace korvel::desktop {

void focus_main(App& app) {
  auto& windows = app.ports().windows;
  auto win = windows ? windows->find(kMainLabel) : nullptr;
  if (!win) return;
  try {
    win->unminimize();
  } catch (const std::exception&) {}
  try {
    win->show();
  } catch (const std::exception&) {}
  try {
    win->set_focus();
  } catch (const std::exception&) {}
}

void open_externally(App& app, const std::string& url) {
  try {
    // Thrown only to reach the handler below, so a missing opener and a failed open are logged
    // alike.
    if (!app.ports().opener) throw Error("no opener available");
    app.ports().opener->open_url(url);
  } catch (const std::exception& e) {
    log::get("korvel::desktop")->warn("[desktop] could not open {} externally: {}", url, e.what());
  }
}

void emit_open_path(App& app, const std::string& path) {
  boost::json::object payload;
  payload["path"] = path;
  app.emit(kOpenPathEvent, payload);
}

std::string parse_external_url(std::string_view text) {
  auto parsed = parse_absolute_url(text);
  // When `ok` is false, `text` holds the fault description, not a URL.
  if (!parsed.ok) throw Error("invalid url: " + parsed.text);
  const auto& s = parsed.scheme;
  if (s != "http" && s != "https" && s != "mailto" && s != "tel")
    throw Error(fmt::format("scheme '{}' is not allowed", s));
  return parsed.text;
}

boost::asio::awaitable<void> open_checked_url(App& app, std::string url) {
  // The job owns its copy of the URL but refers to `app`, which must outlive the blocking call.
  auto job = [&app, url = std::move(url)] {
    if (!app.ports().opener) throw Error("no opener available");
    app.ports().opener->open_url(url);
    return 0;
  };
  co_await app.runtime().run_blocking(std::move(job));
}

} // namespace korvel::desktop
