#pragma once
// A real main window under the test X server: the GTK shell serving test pages over
// the app scheme, a loopback HTTP server for pages of another origin, and helpers
// that run the GTK loop until something happens (every wait has a time-out).
#include "gtk/shell.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvel::test {

// Serves fixed pages on 127.0.0.1 at a free port, one request per connection.
class LoopbackPages {
public:
  explicit LoopbackPages(std::map<std::string, std::string> pages);
  ~LoopbackPages();
  std::string url(const std::string& path) const;
  // "METHOD path" of every request received so far.
  std::vector<std::string> requests() const;

private:
  void run();
  std::map<std::string, std::string> pages_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class WindowFixture : public ::testing::Test {
public:
  // Runs the GTK loop until `done` holds; false after `seconds`.
  static bool pump_until(const std::function<bool()>& done, double seconds = 20);

protected:
  void SetUp() override;
  void TearDown() override;

  // What the app scheme answers; the test page by default.
  virtual gtk::SchemeServer server();

  // The test page served for every app path; `frame_url` is put in an iframe.
  static std::string app_page(const std::string& frame_url);

  // Runs `body` as an async function in the page's own script world and answers the
  // JSON text of its result (or "error: ..." when it threw).
  std::string js(const std::string& body);
  // The same in the bridge's isolated world.
  std::string js_in_bridge_world(const std::string& body);
  bool wait_loaded(const std::string& uri_prefix);

  gtk::Shell& shell() { return *shell_; }
  WebKitWebView* view();

  std::unique_ptr<LoopbackPages> remote_;
  std::unique_ptr<gtk::Shell> shell_;
  std::unique_ptr<TempDir> home_dir_;
  std::string home_; // home_dir_'s path
};

} // namespace korvel::test
