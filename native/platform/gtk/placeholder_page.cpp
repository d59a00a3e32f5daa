/*
 * Answers the app scheme with one fixed HTML page and its content security policy, whatever path
 * is asked for.
 */
#include "gtk/placeholder_page.hpp"

namespace korvel::gtk {

namespace {
// The pieces join into one header value, so each but the last must end in a space: without it
// `'unsafe-eval'` and `https:` would fuse into one source. The page's inline style block needs
// `'unsafe-inline'` in style-src.
constexpr const char* kPolicy =
    "default-src 'self' https: wss: data: blob: ipc: korvel-app:; script-src 'self' 'unsafe-inline' 'unsafe-eval' "
    "https: korvel-app:; style-src 'self' 'unsafe-inline' https: korvel-app:; img-src 'self' data: blob: https: http: "
    "korvel-app:; connect-src 'self' blob: data: https: wss: ws: ipc: korvel-app: http://localhost:* "
    "http://127.0.0.1:* ws://localhost:* ws://127.0.0.1:*; font-src 'self' data: https: korvel-app:; media-src 'self' "
    "https: blob: korvel-app:; frame-src 'self' https: http://localhost:* http://127.0.0.1:*; worker-src 'self' blob:";

constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Korvel</title>
<style>html,body{margin:0;height:100%;background:#161616;color:#eee;font:16px sans-serif}
main{display:flex;height:100%;align-items:center;justify-content:center;flex-direction:column}</style></head>
<body><main><h1>Korvel</h1><p id="status">The web interface is not part of this build.</p></main></body></html>
)HTML";
} // namespace

SchemeServer placeholder_server() {
  return [](const std::string&) {
    SchemeResponse r;
    r.content_type = "text/html";
    r.body = kPage;
    r.headers = {{"Content-Security-Policy", kPolicy}};
    return r;
  };
}

} // namespace korvel::gtk
