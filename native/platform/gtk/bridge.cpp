#include "gtk/bridge.hpp"

#include "core/base64.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "desktop/app_url.hpp"
#include "gtk/bridge_scripts.hpp"
#include "gtk/ui_thread.hpp"

#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>

namespace korvel::gtk {
namespace bj = boost::json;

namespace {

auto bridge_logger() { return log::get("korvel::desktop"); }

bool main_frame_is_app(WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri && desktop::is_app_url(uri);
}

// Replies. WebKit reads a reply value inside its own shared script context, the one
// the received messages' values live in, and drops that context once it has been idle
// for about ten seconds, making a fresh one on its next use. A value of any other
// script engine read there mixes two engines' string tables and corrupts memory (the
// program crashed in the engine's string hashing a few minutes into busy use). So a
// value is made in the context of the newest message received, and only while no
// idle gap could have replaced that context since it was last used; an answer that
// comes later goes back as text on the error channel, which carries no script value,
// and the native half tells it apart by its mark.
using Clock = std::chrono::steady_clock;

struct SharedReplyContext {
  JSCContext* context = nullptr; // a reference held from the newest message
  Clock::time_point used{};
};

SharedReplyContext& shared_reply_context() {
  static SharedReplyContext shared; // GTK thread only
  return shared;
}

std::atomic<int64_t> reply_context_idle_ms{kReplyContextIdleMs};

void message_received_in(JSCContext* context) {
  auto& shared = shared_reply_context();
  if (context != shared.context) {
    if (context) g_object_ref(context);
    if (shared.context) g_object_unref(shared.context);
    shared.context = context;
  }
  shared.used = Clock::now();
}

// The context WebKit surely still reads replies in, or nullptr.
JSCContext* current_reply_context() {
  auto& shared = shared_reply_context();
  if (!shared.context) return nullptr;
  if (Clock::now() - shared.used >= std::chrono::milliseconds(reply_context_idle_ms.load())) return nullptr;
  return shared.context;
}

// Answers the page's pending promise on the GTK thread, then releases the reply.
void send_reply(WebKitScriptMessageReply* reply, const std::string& text) {
  if (JSCContext* context = current_reply_context()) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    shared_reply_context().used = Clock::now(); // the reply used the context again
  } else {
    const std::string marked = std::string(kReplyTextMark) + text;
    webkit_script_message_reply_return_error_message(reply, marked.c_str());
  }
  webkit_script_message_reply_unref(reply);
}

} // namespace

void Bridge::set_reply_context_idle_ms_for_tests(int64_t ms) { reply_context_idle_ms = ms; }

void Bridge::install(WebKitUserContentManager* manager) {
  const std::string pattern = std::string(desktop::kAppScheme) + "://*/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  const std::string page(kPageScript), native_half(kNativeHalfScript);
  WebKitUserScript* page_script = webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  WebKitUserScript* native_script =
      webkit_user_script_new_for_world(native_half.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr);
  // The native half first, so the page's half finds its listener on the document.
  webkit_user_content_manager_add_script(manager, native_script);
  webkit_user_content_manager_add_script(manager, page_script);
  webkit_user_script_unref(native_script);
  webkit_user_script_unref(page_script);
  // Only the isolated world gets the handler: scripts of the page and of its frames
  // never see it.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler, kBridgeWorld);
  g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(on_message), this);
}

int Bridge::on_message(WebKitUserContentManager*, void* value, void* reply, void* self) {
  auto* bridge = static_cast<Bridge*>(self);
  auto* js = static_cast<JSCValue*>(value);
  webkit_script_message_reply_ref(static_cast<WebKitScriptMessageReply*>(reply));
  message_received_in(jsc_value_get_context(js));
  std::string text;
  if (jsc_value_is_string(js)) {
    char* s = jsc_value_to_string(js);
    text = s;
    g_free(s);
  }
  bridge->handle_message(text, reply);
  return TRUE;
}

void Bridge::handle_message(const std::string& text, void* reply_ptr) {
  if (observer_) observer_(text);
  auto* reply = static_cast<WebKitScriptMessageReply*>(reply_ptr);
  boost::system::error_code ec;
  bj::value msg = bj::parse(text, ec);
  if (ec || !msg.is_object()) {
    send_reply(reply, main::answer_text("null", false, "invalid bridge message"));
    return;
  }
  const auto& o = msg.get_object();
  const bj::value* idv = o.if_contains("id");
  const std::string id = idv && (idv->is_number() || idv->is_string()) ? json::to_text(*idv) : "null";

  // The handler lives in a world only our own script reaches, and that script runs
  // only in the top frame of app pages; still check what the main frame shows now.
  if (!main_frame_is_app(view_) || !app_) {
    refused_++;
    bridge_logger()->warn("[desktop] refused a bridge call from a page that is not the app");
    send_reply(reply, main::answer_text(id, false, "the command bridge is only open to the app's own page"));
    return;
  }
  if (o.contains("ping")) { // the no-op round trip: same channel, no command
    send_reply(reply, main::answer_text(id, true, "null"));
    return;
  }
  const bj::value* cmd = o.if_contains("cmd");
  if (!cmd || !cmd->is_string()) {
    send_reply(reply, main::answer_text(id, false, "invalid bridge message: missing cmd"));
    return;
  }
  main::CommandCall call;
  call.name = std::string(cmd->get_string());
  if (const bj::value* bytes = o.if_contains("bytes"); bytes && bytes->is_string()) {
    auto decoded = base64::decode(bytes->get_string());
    if (!decoded) {
      send_reply(reply, main::answer_text(id, false, "invalid bridge message: bad bytes"));
      return;
    }
    call.payload = main::RawBytes{std::move(*decoded)};
  } else if (const bj::value* args = o.if_contains("args")) {
    call.payload = *args;
  } else {
    call.payload = bj::value(bj::object{});
  }
  call.respond = [reply, id](main::CommandAnswer a) {
    std::string text = main::answer_text(id, a.ok, a.text);
    post_to_ui([reply, text = std::move(text)] { send_reply(reply, text); });
  };
  const std::string name = call.name;
  if (!dispatcher_.dispatch(*app_, std::move(call)))
    send_reply(reply, main::answer_text(id, false, main::Dispatcher::command_not_found_text(name)));
}

void Bridge::emit(std::string_view event, std::string payload_json) {
  std::string item = "[";
  json::append_string(item, event);
  item += ",";
  item += payload_json;
  item += "]";
  bool post = false;
  {
    std::lock_guard lock(mutex_);
    if (!queued_.empty()) queued_ += ",";
    queued_ += item;
    if (!flush_posted_) flush_posted_ = post = true;
  }
  if (post) post_to_ui([this] { flush(); });
}

void Bridge::flush() {
  std::string batch;
  {
    std::lock_guard lock(mutex_);
    batch = "[" + queued_ + "]";
    queued_.clear();
    flush_posted_ = false;
  }
  // Events go only to the app's own page; a remote page in the main frame gets none.
  if (!main_frame_is_app(view_)) {
    dropped_++;
    return;
  }
  delivered_++;
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, "batch", "s", batch.c_str());
  webkit_web_view_call_async_javascript_function(view_, "__korvelDeliver(batch);", -1, g_variant_dict_end(&dict),
                                                 kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

} // namespace korvel::gtk
