#pragma once
// The app scheme: the web view's requests for korvel-app:// addresses are answered
// from the embedded assets by a serving function, off the GTK thread.
#include <functional>
#include <string>
#include <utility>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;

namespace korvel {
class Runtime;
}

namespace korvel::gtk {

struct SchemeResponse {
  int status = 200;
  std::string content_type = "text/html";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers; // e.g. Content-Security-Policy
};

// Answers one request: the full URI of the request.
using SchemeServer = std::function<SchemeResponse(const std::string& uri)>;

// Registers the scheme on `context` as secure and CORS-enabled and answers its
// requests with `server`, run on the runtime's blocking pool.
void register_app_scheme(WebKitWebContext* context, Runtime& runtime, SchemeServer server);

} // namespace korvel::gtk
