/*
 * Opens the real GTK shell window on a test page and lets tests run script in it, with a small
 * loopback HTTP server supplying content from another origin. SetUp starts that server, then the
 * shell, and waits for the first page; TearDown undoes this in a fixed order. Waiting goes through
 * pump_until, which turns the GTK main loop on the test's own thread, because page loads and
 * script results arrive there. The HTTP server answers on a second thread and shares its request
 * list under a mutex.
 */
#include "window_fixture.hpp"

#include "desktop/app_url.hpp"
#include "support/time_scale.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace korvel::test {

LoopbackPages::LoopbackPages(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // sin_port stays zero, so the kernel picks a free port; getsockname below reads back which one.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  ::listen(fd_, 16);
  // Started last, since run() uses the listening socket at once.
  thread_ = std::thread([this] { run(); });
}

LoopbackPages::~LoopbackPages() {
  // Set before the shutdown, which wakes the thread from a blocked accept; accept then fails and
  // run() returns.
  stop_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  // Joined before the descriptor is closed, so the thread cannot call accept on a number that has
  // been reused.
  thread_.join();
  ::close(fd_);
}

std::string LoopbackPages::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackPages::requests() const {
  // Returns a copy, because the server thread may append at any moment.
  std::lock_guard lock(mutex_);
  return requests_;
}

// Serves one connection at a time and one request on each. A request body is neither waited for
// nor parsed.
void LoopbackPages::run() {
  while (!stop_) {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    // Browsers open spare connections that never send a request: do not wait on them.
    timeval tv{0, 300000};
    // Each recv gives up after 300000 microseconds, that is 0.3 s, so an idle connection holds up
    // the next one only briefly.
    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string req;
    char buf[4096];
    // Searches the whole text so far, so a blank line split over two reads is still found.
    while (req.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      req.append(buf, static_cast<size_t>(n));
    }
    std::string path = "/";
    // Takes what stands between the first two spaces. In "GET /frame.html HTTP/1.1" they are at 3
    // and 15, so 11 characters from position 4 give "/frame.html". A query string stays in the
    // path, and the page lookup is exact.
    if (auto sp = req.find(' '); sp != std::string::npos) path = req.substr(sp + 1, req.find(' ', sp + 1) - sp - 1);
    // Connections that sent nothing are not listed. The entry, such as "POST /bye", is made before
    // the reply, so a client that has its answer is already recorded.
    if (!req.empty()) {
      std::lock_guard lock(mutex_);
      requests_.push_back(req.substr(0, req.find(' ')) + " " + path);
    }
    auto it = pages_.find(path);
    std::string body = it == pages_.end() ? "not found" : it->second;
    std::string head =
        std::string(it == pages_.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
        "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n";
    std::string out = head + body;
    ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
    ::close(c);
  }
}

// The listeners stand in the head, ahead of the iframe, so the frame's report cannot arrive before
// they exist. frame_url goes into the attribute unescaped.
std::string WindowFixture::app_page(const std::string& frame_url) {
  return R"HTML(<!doctype html><html><head><meta charset="utf-8"><title>test</title>
<script>
window.__violations = [];
document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective));
window.__frameReport = null;
window.addEventListener('message', (e) => { if (e.data && e.data.kind === 'frame-report') window.__frameReport = e.data; });
window.__events = [];
</script></head>
<body style="background:#161616;color:#eee"><h1>Korvel test page</h1>
<iframe id="game" src=")HTML" +
         frame_url + R"HTML(" width="300" height="120"></iframe>
</body></html>)HTML";
}

void WindowFixture::SetUp() {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runner starts one)";
  // A static local, so GTK is initialised once per process and later tests reuse the result.
  static bool initialised = gtk_init_check(nullptr, nullptr);
  ASSERT_TRUE(initialised);
  home_dir_ = std::make_unique<TempDir>("korvel-gtk");
  home_ = home_dir_->str();
  // Keep the user's folders out of it: data, config and downloads in the temp home.
  setenv("HOME", home_.c_str(), 1);
  setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);

  // Reports which bridge objects the frame can see. It comes from another origin than the page
  // around it, so reading the parent's property throws and yields 'blocked'.
  const std::string frame = R"HTML(<!doctype html><html><body><script>
let parentInternals;
try { parentInternals = typeof parent.__KORVEL_INTERNALS__; } catch (e) { parentInternals = 'blocked'; }
parent.postMessage({ kind: 'frame-report',
  internals: typeof window.__KORVEL_INTERNALS__,
  handlers: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.korvel),
  parentInternals }, '*');
</script>frame</body></html>)HTML";
  const std::string remote = R"HTML(<!doctype html><html><body><h1>remote</h1></body></html>)HTML";
  // Must exist before server() is called below, which asks it for the frame's address.
  remote_ = std::make_unique<LoopbackPages>(
      std::map<std::string, std::string>{{"/frame.html", frame}, {"/remote.html", remote}});

  gtk::ShellOptions options;
  options.server = server();
  options.app_version = "1.1.338";
  options.quit_on_close = false;
  shell_ = std::make_unique<gtk::Shell>(std::move(options));
  shell_->setup();
  ASSERT_TRUE(wait_loaded(std::string(desktop::kAppOrigin)));
}

// Answers every path with the same page. The page is captured by value because the handler
// outlives this call. The policy admits any loopback port, since the port differs on each run.
gtk::SchemeServer WindowFixture::server() {
  const std::string page = app_page(remote_->url("/frame.html"));
  return [page](const std::string&) {
    gtk::SchemeResponse r;
    r.body = page;
    r.headers = {
        {"Content-Security-Policy",
         "default-src 'self' korvel-app:; style-src 'self' 'unsafe-inline'; script-src 'self' 'unsafe-inline' "
         "korvel-app:; connect-src 'self' korvel-app: http://127.0.0.1:*; frame-src 'self' http://127.0.0.1:*"}};
    return r;
  };
}

// The shell goes first, while the HTTP server can still answer it. The short pump lets pending
// main-loop work finish before the server and then the home folder go. After a skipped SetUp the
// pointers are null and the resets do nothing.
void WindowFixture::TearDown() {
  shell_.reset();
  pump_until([] { return false; }, 0.2);
  remote_.reset();
  home_dir_.reset();
}

WebKitWebView* WindowFixture::view() { return shell_->main_window()->web_view(); }

// Tests the condition before the deadline, so it is checked at least once. A condition that itself
// calls js() pumps in a nested wait with its own deadline, and may therefore overrun this one.
bool WindowFixture::pump_until(const std::function<bool()>& done, double seconds) {
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * korvel::test::time_scale());
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Handles one round of events without blocking; if there was none, sleeps 1 ms to avoid
    // spinning.
    g_main_context_iteration(nullptr, FALSE) || (g_usleep(1000), true);
  }
  return true;
}

bool WindowFixture::wait_loaded(const std::string& uri_prefix) {
  return pump_until([&] {
    const char* uri = webkit_web_view_get_uri(view());
    // rfind with position 0 is a prefix test. The address is null until a load has begun.
    return uri && std::string(uri).rfind(uri_prefix, 0) == 0 && !webkit_web_view_is_loading(view());
  });
}

namespace {
struct JsCall {
  bool done = false;
  std::string result;
};

// Results come back as JSON, so the string a arrives with its quotes; a value without a JSON form
// becomes "undefined". Failures become text starting with "error: ". done is set last, once result
// is complete.
void js_done(GObject* source, GAsyncResult* res, gpointer data) {
  auto* call = static_cast<JsCall*>(data);
  GError* error = nullptr;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
  if (!v) {
    call->result = std::string("error: ") + (error ? error->message : "?");
    if (error) g_error_free(error);
  } else {
    char* json = jsc_value_to_json(v, 0);
    call->result = json ? json : "undefined";
    g_free(json);
    g_object_unref(v);
  }
  call->done = true;
}

// The body runs as an async function, so it may use await and must return its result. A null world
// is the page's own.
std::string run_js(WebKitWebView* view, const std::string& body, const char* world) {
  auto* call = new JsCall;
  webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, world, nullptr, nullptr, js_done,
                                                 call);
  bool ok = WindowFixture::pump_until([&] { return call->done; });
  std::string out = ok ? call->result : "error: timed out";
  if (ok) delete call; // on time-out the callback may still come: leak the small record
  return out;
}
} // namespace

std::string WindowFixture::js(const std::string& body) { return run_js(view(), body, nullptr); }
// A named script world shares the page's DOM but has its own JavaScript globals, so this reaches
// objects that js() cannot see.
std::string WindowFixture::js_in_bridge_world(const std::string& body) { return run_js(view(), body, "korvel-bridge"); }

} // namespace korvel::test
