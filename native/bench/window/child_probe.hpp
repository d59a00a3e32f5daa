#pragma once
// What the window benchmark's children share: the figures they report to the parent
// (one "bench:<key> <values>" line each on standard output) and the page script that
// waits for the first contentful paint. Both children (the real program and the bare
// web-view window it is measured against) report the same way, so their figures can be
// set side by side.
#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

namespace korvel::bench {

// Milliseconds since the epoch (the page's performance.timeOrigin uses the same clock).
double now_epoch_ms();

// Writes "bench:<line>" and flushes.
void say(const std::string& line);

// Waits for the page's first contentful paint; answers "<at> <ready> <source>" (epoch
// ms of the paint and of DOMContentLoaded's end, and where the time came from).
extern const char* const kPaintScript;

// Runs an async function body in the page with integer arguments; `done` gets its
// result (null when it failed, which is also reported), valid during the call.
using ScriptDone = void (*)(WebKitWebView*, JSCValue*, void*);
void run_js(WebKitWebView* view, const char* body, const std::vector<std::pair<std::string, int>>& args,
            ScriptDone done, void* data);

// "bench:cpu <this process> <its descendants>" (ms of processor time so far).
void report_cpu();
// "bench:memory <name> <1 for this process> <RSS kB> <PSS kB>" for this process and
// every process it started.
void report_memory();

// Records the load steps of a view ("bench:steps <created> <committed> <finished>")
// and, once it has loaded, its first paint ("bench:paint <at> <ready> <source>"); then
// calls `painted` (with false when the paint could not be measured).
void watch_first_paint(WebKitWebView* view, double created, void (*painted)(WebKitWebView*, bool));

} // namespace korvel::bench
