// korvel-deep-link-probe: the desktop program's own start-up (korvel's), with an
// observer in the page that reports what the page gets of launch links, one JSON line
// on stdout each:
//   {"event":"current","payload":<get_current's answer>}   once per page
//   {"event":"live","payload":[urls]}                      each "deep-link://new-url"
// A line "restart" on stdin makes the page ask for a restart (plugin:process|restart).
#include "gtk/program.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

// Runs as the body of an async function, which is why it can await and return. Until the page's
// internals exist it returns an empty list and the next poll tries again. The queue hangs on
// window, so a newly loaded page starts without one and reports "current" once more. The listener
// is registered before the current links are asked for, and splice(0) empties the queue, so a line
// is handed out once.
constexpr const char* kObserver = R"JS(
  const k = window.__KORVEL_INTERNALS__;
  if (!k) return [];
  if (!window.__probe) {
    window.__probe = [];
    k.listen('deep-link://new-url', (e) => window.__probe.push({ event: 'live', payload: e.payload }));
    const current = await k.invoke('plugin:deep-link|get_current');
    window.__probe.push({ event: 'current', payload: current });
  }
  return window.__probe.splice(0).map((x) => JSON.stringify(x));
)JS";

// True from the start of a poll until its answer arrives, so polls do not overlap while a script
// is still awaiting.
bool in_flight = false;

// The flag is cleared before the early return; otherwise one failed script would end all polling.
// Flushing matters because stdout is block-buffered when it is a pipe, and a reader would wait for
// its lines.
void printed(GObject* source, GAsyncResult* res, gpointer) {
  in_flight = false;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
  if (!v) return;
  if (jsc_value_is_array(v)) {
    JSCValue* len = jsc_value_object_get_property(v, "length");
    const int n = jsc_value_to_int32(len);
    g_object_unref(len);
    for (int i = 0; i < n; ++i) {
      JSCValue* line = jsc_value_object_get_property_at_index(v, i);
      char* text = jsc_value_to_string(line);
      std::printf("%s\n", text);
      g_free(text);
      g_object_unref(line);
    }
    std::fflush(stdout);
  }
  g_object_unref(v);
}

// Keeps the timer alive even while there is no open window, since one may appear later.
gboolean poll_page(gpointer data) {
  auto* shell = static_cast<korvel::gtk::Shell*>(data);
  auto window = shell->main_window();
  if (!window || window->closed() || in_flight) return G_SOURCE_CONTINUE;
  in_flight = true;
  webkit_web_view_call_async_javascript_function(window->web_view(), kObserver, -1, nullptr, nullptr, nullptr, nullptr,
                                                 printed, nullptr);
  return G_SOURCE_CONTINUE;
}

gboolean on_stdin(GIOChannel* channel, GIOCondition, gpointer data) {
  gchar* line = nullptr;
  // At end of input the watch is removed, or the hang-up condition would keep firing.
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) return G_SOURCE_REMOVE;
  const bool restart = line && g_str_has_prefix(line, "restart");
  g_free(line);
  auto* shell = static_cast<korvel::gtk::Shell*>(data);
  auto window = shell->main_window();
  if (restart && window && !window->closed())
    webkit_web_view_call_async_javascript_function(
        window->web_view(), "window.__KORVEL_INTERNALS__.invoke('plugin:process|restart'); return 0;", -1, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr);
  return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv) {
  return korvel::gtk::run_desktop_program(argc, argv, [](korvel::gtk::Shell& shell) {
    // Both sources keep the address of the shell, so it has to live as long as the main loop can
    // run them.
    g_timeout_add(50, poll_page, &shell);
    GIOChannel* in = g_io_channel_unix_new(0);
    g_io_add_watch(in, GIOCondition(G_IO_IN | G_IO_HUP), on_stdin, &shell);
  });
}
