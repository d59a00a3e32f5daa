#pragma once
// The command bridge and the event channel of the main web view. Calls reach the
// dispatcher only from the app's own top-level page; events go to the page only while
// the main frame shows an app URL, batched per turn of the GTK loop.
#include "core/app.hpp"
#include "core/ports.hpp"
#include "main/dispatcher.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace korvel::gtk {

class Bridge : public EventSink {
public:
  explicit Bridge(main::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

  // The application the calls run in; set once it exists, before any page loads.
  void set_app(App* app) { app_ = app; }

  // Installs the scripts and the message handler into `manager` (GTK thread).
  void install(WebKitUserContentManager* manager);
  // The web view whose page receives events (GTK thread); nullptr detaches.
  void attach(WebKitWebView* view) { view_ = view; }

  void emit(std::string_view event, std::string payload_json) override;

  // Called on the GTK thread with each message's text as it arrives, before anything
  // else (the window benchmark times round trips by it); unset in the program.
  void set_arrival_observer(std::function<void(const std::string&)> observer) { observer_ = std::move(observer); }

  // How long after its last use the newest message's script context is still trusted
  // to be the one WebKit reads reply values in (it drops an idle one after about ten
  // seconds); later answers go back as marked text. Tests shorten it to reach that path.
  static void set_reply_context_idle_ms_for_tests(int64_t ms);

  // Figures for tests and the benchmark.
  uint64_t delivered_batches() const { return delivered_.load(); }
  uint64_t dropped_batches() const { return dropped_.load(); }
  uint64_t refused_calls() const { return refused_.load(); }

private:
  static int on_message(WebKitUserContentManager*, void* value, void* reply, void* self);
  void handle_message(const std::string& text, void* reply);
  void flush();

  main::Dispatcher& dispatcher_;
  App* app_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::mutex mutex_;
  std::string queued_; // "[event,payload],[event,payload]..." waiting for the next turn
  bool flush_posted_ = false;
  std::atomic<uint64_t> delivered_{0}, dropped_{0}, refused_{0};
  std::function<void(const std::string&)> observer_;
};

} // namespace korvel::gtk
