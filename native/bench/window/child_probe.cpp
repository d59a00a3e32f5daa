/*
 * Times a web view's way to its first paint and prints the figures, with processor time and
 * memory, as lines on standard output. watch_first_paint fills the_watch and hooks the view's load
 * signal; when the load finishes, on_load_changed prints the steps and sends kPaintScript through
 * run_js, and on_paint prints the answer and calls the stored callback. Those steps run from the
 * GTK main loop, so nothing is reported unless it runs. Processor time and memory come from /proc,
 * summed or listed over the process tree found at that moment.
 */
#include "window/child_probe.hpp"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace korvel::bench {
namespace fs = std::filesystem;

// Runs as the body of an async function, hence the bare await and return. Each of the two waits
// gives up after 15000 ms, and an observer that throws leaves the timer to resolve null, which
// leads to the frame fallback. JSON.stringify escapes line breaks, so the first newline in the
// answer reliably separates the figures from the trace.
const char* const kPaintScript = R"JS(
const fcp = () => performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
let entry = fcp();
if (!entry) {
  entry = await new Promise((resolve) => {
    try {
      new PerformanceObserver((list, obs) => {
        const e = list.getEntries().find((x) => x.name === 'first-contentful-paint');
        if (e) { obs.disconnect(); resolve(e); }
      }).observe({ type: 'paint', buffered: true });
    } catch (_) {}
    setTimeout(() => resolve(null), 15000);
  });
}
// Where the first paint is the entry page's loader: when the page itself was first
// painted in its place (the application's own launch mark).
const pagePainted = () => performance.getEntriesByName('korvel:page-painted')[0];
if (document.getElementById('initial-loader') || performance.getEntriesByName('korvel:page-shown')[0]) {
  const deadline = performance.now() + 15000;
  while (!pagePainted() && performance.now() < deadline) await new Promise((r) => setTimeout(r, 5));
}
const nav = performance.getEntriesByType('navigation')[0];
const steps = nav ? { ready: performance.timeOrigin + nav.domContentLoadedEventEnd, loaded: performance.timeOrigin + nav.loadEventEnd } : {};
// The page's own way there, after a newline: its marks and paints in epoch ms (the
// engine keeps no resource timing for the app's own scheme).
const trace = () => JSON.stringify({
  marks: performance.getEntriesByType('mark').map((m) => [m.name, performance.timeOrigin + m.startTime]),
  paints: performance.getEntriesByType('paint').map((p) => [p.name, performance.timeOrigin + p.startTime]),
});
const line = (at, source) => `${at} ${steps.ready || 0} ${source}\n${trace()}`;
if (entry) return line(performance.timeOrigin + entry.startTime, 'first-contentful-paint');
// Without paint timing: the first frame after load.
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
return line(performance.timeOrigin + performance.now(), 'frame after load');
)JS";

double now_epoch_ms() {
  timespec ts{};
  // The wall clock, not a monotonic one, so that times from different processes and from the page
  // can be subtracted. 2 s and 500000000 ns give 2500.0.
  clock_gettime(CLOCK_REALTIME, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void say(const std::string& line) {
  std::printf("bench:%s\n", line.c_str());
  // Standard output is fully buffered on a pipe; without the flush a line could wait until exit
  // and be lost if the process is killed.
  std::fflush(stdout);
}

void run_js(WebKitWebView* view, const char* body, const std::vector<std::pair<std::string, int>>& args,
            ScriptDone done, void* data) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  // Each key becomes a variable the script can read by that name; an empty list gives an empty
  // dictionary.
  for (const auto& [k, v] : args) g_variant_builder_add(&b, "{sv}", k.c_str(), g_variant_new_int32(v));
  struct Call {
    ScriptDone done;
    void* data;
  };
  // On the heap because the answer arrives after run_js has returned; the completion callback
  // deletes it.
  auto* call = new Call{done, data};
  webkit_web_view_call_async_javascript_function(
      view, body, -1, g_variant_builder_end(&b), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer user) {
        auto* call = static_cast<Call*>(user);
        GError* error = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
        // A failed script is reported here, yet `done` is still called, with null, so a caller
        // waiting for it can carry on.
        if (!v) {
          say(std::string("error ") + (error ? error->message : "script failed"));
          if (error) g_error_free(error);
        }
        call->done(WEBKIT_WEB_VIEW(source), v, call->data);
        if (v) g_object_unref(v);
        delete call;
      },
      call);
}

namespace {

// Resident and proportional set size (kB) of one process.
std::pair<long, long> memory_of(int pid) {
  // Both stay 0 when the files can't be read, for instance because the process has ended. atol
  // skips the padding and stops at the unit: "VmRSS:   5120 kB" gives 5120.
  long rss = 0, pss = 0;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) rss = std::atol(line.c_str() + 6);
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);)
    if (line.rfind("Pss:", 0) == 0) pss = std::atol(line.c_str() + 4);
  return {rss, pss};
}

std::string comm_of(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
  std::string s;
  std::getline(f, s);
  return s;
}

// This process and every process it started, directly or not.
std::vector<int> self_and_descendants() {
  std::map<int, int> parent;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The name in parentheses may itself hold spaces or ')', so the last ')' ends it: "42 (a b) c)
    // S 7 ..." leaves "S 7 ...", state S and parent 7.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  std::vector<int> out{getpid()};
  // Breadth first: the list grows while it is walked, so children found in one step have their own
  // children looked up in a later one. Indexing is needed because push_back may move the storage.
  for (size_t i = 0; i < out.size(); ++i)
    for (const auto& [pid, ppid] : parent)
      if (ppid == out[i]) out.push_back(pid);
  return out;
}

// CPU time (ms, user and system) of one process so far.
double cpu_ms_of(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  // Counting starts at 3 since the pid and the name, fields 1 and 2, were cut off; fields 14 and
  // 15 are user and system time in clock ticks.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atof(field.c_str());
    if (i == 15) stime = std::atof(field.c_str());
  }
  // With 100 ticks a second, 30 user and 20 system ticks make 500 ms.
  return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

struct PaintWatch {
  // A `committed` of 0 means no commit has been seen yet; `asked` goes from false to true once and
  // is not reset.
  double created = 0, committed = 0;
  bool asked = false;
  void (*painted)(WebKitWebView*, bool) = nullptr;
};
PaintWatch the_watch; // one view per child

void on_paint(WebKitWebView* view, JSCValue* result, void*) {
  // Null has already been reported by run_js; either way the callback must run, as it decides how
  // the process goes on.
  if (!result || !jsc_value_is_string(result)) return the_watch.painted(view, false);
  char* text = jsc_value_to_string(result);
  const std::string line = text;
  g_free(text);
  // Read before the lines below are printed and before the callback, so that their work isn't
  // counted.
  report_cpu();
  // Without a newline, split is npos: the whole text becomes the paint line and no trace is sent.
  const auto split = line.find('\n');
  say("paint " + line.substr(0, split));
  if (split != std::string::npos) say("trace " + line.substr(split + 1));
  the_watch.painted(view, true);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // Keeps the first commit only; a later navigation in the same view doesn't overwrite it.
  if (event == WEBKIT_LOAD_COMMITTED && !the_watch.committed) the_watch.committed = now_epoch_ms();
  if (event != WEBKIT_LOAD_FINISHED || the_watch.asked) return;
  // Set before the script starts, so another finished load while it is still waiting can't start a
  // second measurement.
  the_watch.asked = true;
  say("steps " + std::to_string(the_watch.created) + " " + std::to_string(the_watch.committed) + " " +
      std::to_string(now_epoch_ms()));
  run_js(view, kPaintScript, {}, on_paint, nullptr);
}

} // namespace

// On a busy machine the wall time to first paint mostly measures the queue for a
// processor; the processor time spent until then does not.
void report_cpu() {
  double program = 0, engine = 0;
  // Processes that have already ended and been reaped are no longer in /proc, so their time isn't
  // included.
  for (int pid : self_and_descendants()) (pid == getpid() ? program : engine) += cpu_ms_of(pid);
  say("cpu " + std::to_string(program) + " " + std::to_string(engine));
}

void report_memory() {
  // One line per process. Proportional sizes split shared pages among their users, so they can be
  // added up across these lines, whereas resident sizes count such pages repeatedly.
  for (int pid : self_and_descendants()) {
    auto [rss, pss] = memory_of(pid);
    say("memory " + comm_of(pid) + " " + std::to_string(pid == getpid() ? 1 : 0) + " " + std::to_string(rss) + " " +
        std::to_string(pss));
  }
}

void watch_first_paint(WebKitWebView* view, double created, void (*painted)(WebKitWebView*, bool)) {
  // The state is filled before the signal is connected, since the handler uses it. Load events
  // emitted before this call are missed, and a second call would replace the first one's callback.
  the_watch.created = created;
  the_watch.painted = painted;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

} // namespace korvel::bench
