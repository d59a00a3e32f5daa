/*
 * Answers the web view's requests for the app scheme by running a serving function on a worker
 * thread and completing the request on the GTK thread. Registration allocates one handler, which
 * WebKit passes to the request callback and later deletes through the destroy function. The
 * callback copies the URI and posts the work; the result then comes back through post_to_ui to be
 * turned into a WebKit response.
 */
#include "gtk/app_scheme.hpp"

#include "core/log.hpp"
#include "core/runtime.hpp"
#include "desktop/app_url.hpp"
#include "gtk/ui_thread.hpp"

#include <webkit2/webkit2.h>

#include <memory>

namespace korvel::gtk {
namespace {

struct SchemeHandler {
  Runtime& runtime;
  SchemeServer server;
};

// A status outside these three gets an empty phrase: 403 is sent as 403 with no reason text.
const char* reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "";
  }
}

void finish(WebKitURISchemeRequest* request, SchemeResponse r) {
  // The body moves to the heap because the GBytes points into it without copying. The stream keeps
  // its own reference to those bytes, so the string is deleted only when the last reader lets go,
  // which can be after this function returns.
  auto* body = new std::string(std::move(r.body));
  const gsize size = body->size();
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), reason_of(r.status));
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The page sees only these headers: the type goes in them too.
  soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  for (const auto& [name, value] : r.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers); // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* handler = static_cast<SchemeHandler*>(data);
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  // This reference keeps the request alive across both thread hops; the UI task drops it once the
  // response has been handed over.
  g_object_ref(request);
  // Serving decompresses assets: keep that off the GTK thread and finish back on it.
  asio::post(handler->runtime.blocking_pool(), [handler, request, uri = std::move(uri)] {
    SchemeResponse r;
    try {
      r = handler->server(uri);
    } catch (const std::exception& e) {
      log::get("korvel::desktop")->error("[desktop] serving {} failed: {}", uri, e.what());
      // A std::exception becomes a 500 with fixed text, so the page still gets an answer while the
      // detail goes only to the log.
      r = {500, "text/plain", "internal error", {}};
    }
    post_to_ui([request, r = std::move(r)]() mutable {
      finish(request, std::move(r));
      g_object_unref(request);
    });
  });
}

} // namespace

void register_app_scheme(WebKitWebContext* context, Runtime& runtime, SchemeServer server) {
  const std::string scheme(desktop::kAppScheme);
  auto* handler = new SchemeHandler{runtime, std::move(server)}; // lives as long as the context
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, handler,
                                         [](gpointer p) { delete static_cast<SchemeHandler*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

} // namespace korvel::gtk
