// korvel-window-bench: figures of the desktop window, measured on the real program.
//
//   korvel-window-bench [launches]   (needs an X display; window_shell.sh provides one)
//
// Starts itself `launches` times (default 5) as a child that runs the same start-up as
// `korvel` (gtk::run_desktop_program) in a temporary home the launches share (the
// first meets a fresh profile), and prints:
//   - launch to first paint: from just before the child is spawned to the page's
//     first contentful paint (the engine's own paint timing), with the way there and
//     the processor time spent by then;
//   - idle memory of the last launch, 3 s after its first paint: resident and
//     proportional set sizes of the program and of the web engine's processes;
//   - bridge round trips of the last launch, timed in the page: the no-op
//     `{id, ping:true}` message and a small command (`default_workspace_root`), both
//     through the page's request event, the isolated bridge script and the native
//     message handler.
#include "gtk/program.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <boost/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {
namespace bj = boost::json;
namespace fs = std::filesystem;
using namespace korvel;

constexpr int kRoundTrips = 2000;
constexpr int kWarmUp = 200;
constexpr int kIdleSeconds = 3;
constexpr int kChildTimeoutSeconds = 90;

double now_epoch_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// ---- the child: the real program with an observer ------------------------------------

// Waits for the page's first contentful paint and answers when it happened.
constexpr const char* kPaintScript = R"JS(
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
const nav = performance.getEntriesByType('navigation')[0];
const steps = nav ? { ready: performance.timeOrigin + nav.domContentLoadedEventEnd, loaded: performance.timeOrigin + nav.loadEventEnd } : {};
if (entry) return { source: 'first-contentful-paint', at: performance.timeOrigin + entry.startTime, ...steps };
// Without paint timing: the first frame after load.
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
return { source: 'frame after load', at: performance.timeOrigin + performance.now(), ...steps };
)JS";

// Times round trips in the page. Pings go through the same request event the page's
// bridge uses; their ids are strings, which the page's own calls never use.
constexpr const char* kRoundTripScript = R"JS(
const doc = document;
const waiting = new Map();
doc.addEventListener('__korvel_bridge_reply', (e) => {
  let m; try { m = JSON.parse(e.detail); } catch (_) { return; }
  const r = waiting.get(m.id);
  if (r) { waiting.delete(m.id); r(m); }
});
// Requests sent the way the page's bridge sends them, with string ids (the page's own
// calls use numbers), so the native side can tell them apart and time them too.
const next = { ping: 0, cmd: 0 };
const raw = (kind, body) => new Promise((resolve) => {
  const id = 'bench-' + kind + '-' + (next[kind]++);
  waiting.set(id, resolve);
  doc.dispatchEvent(new CustomEvent('__korvel_bridge_request', { detail: JSON.stringify({ id, ...body }) }));
});
const ping = () => raw('ping', { ping: true });
const rawCommand = () => raw('cmd', { cmd: 'default_workspace_root', args: {} });
const command = () => window.__KORVEL_INTERNALS__.invoke('default_workspace_root', {});
// Each call timed on its own, and the whole series too: the page clock is coarse (its
// step is reported), so the mean comes from the series' total.
const time = async (fn) => {
  for (let i = 0; i < warm; i++) await fn();
  const each = [];
  const start = performance.now();
  for (let i = 0; i < count; i++) {
    const t0 = performance.now();
    const answer = await fn();
    each.push(performance.now() - t0);
    if (answer && answer.ok === false) throw new Error('refused: ' + answer.error);
  }
  return { each, total: performance.now() - start };
};
const pings = await time(ping);
const rawCommands = await time(rawCommand);
const commands = await time(command);
// The clock's step, so figures below it are read as such.
let step = Infinity, last = performance.now();
for (let i = 0; i < 100000 && step === Infinity; i++) { const t = performance.now(); if (t > last) step = t - last; last = t; }
return { pings, rawCommands, commands, step, sample: await command() };
)JS";

struct Probe {
  gtk::Shell* shell = nullptr;
  bool full = false;
  double setup_done = 0, committed = 0, finished = 0;
  bool paint_asked = false;
  // Arrival times (µs, steady clock) of the benchmark's own requests, by kind and
  // number: the gap between request n and n+1 of a series is one whole round trip.
  std::map<std::string, std::map<int, double>> arrivals;
};
Probe the_probe; // the child's one observer

void say(const std::string& line) {
  std::printf("bench:%s\n", line.c_str());
  std::fflush(stdout);
}

void run_js(WebKitWebView* view, const char* body, const bj::object& args,
            void (*done)(WebKitWebView*, std::optional<bj::value>, Probe*), Probe* probe) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  for (const auto& [k, v] : args) g_variant_builder_add(&b, "{sv}", std::string(k).c_str(), g_variant_new_int32(int(v.as_int64())));
  struct Call { void (*done)(WebKitWebView*, std::optional<bj::value>, Probe*); Probe* probe; };
  auto* call = new Call{done, probe};
  webkit_web_view_call_async_javascript_function(
      view, body, -1, g_variant_builder_end(&b), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* call = static_cast<Call*>(data);
        GError* error = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
        std::optional<bj::value> out;
        if (v) {
          char* text = jsc_value_to_json(v, 0);
          if (text) out = bj::parse(text);
          g_free(text);
          g_object_unref(v);
        } else {
          say(std::string("error ") + (error ? error->message : "script failed"));
          if (error) g_error_free(error);
        }
        call->done(WEBKIT_WEB_VIEW(source), std::move(out), call->probe);
        delete call;
      },
      call);
}

// Closes the main window as a user would, which ends the program.
void finish_child() {
  auto window = the_probe.shell ? the_probe.shell->main_window() : nullptr;
  if (window && !window->closed()) gtk_window_close(window->gtk_window());
  else gtk_main_quit();
}

// Resident and proportional set size (kB) of one process.
std::pair<long, long> memory_of(int pid) {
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
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  std::vector<int> out{getpid()};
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
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atof(field.c_str());
    if (i == 15) stime = std::atof(field.c_str());
  }
  return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// On a busy machine the wall time to first paint mostly measures the queue for a
// processor; the processor time spent until then does not.
void report_cpu() {
  double program = 0, engine = 0;
  for (int pid : self_and_descendants()) (pid == getpid() ? program : engine) += cpu_ms_of(pid);
  say("cpu " + std::to_string(program) + " " + std::to_string(engine));
}

void report_memory() {
  for (int pid : self_and_descendants()) {
    auto [rss, pss] = memory_of(pid);
    say("memory " + comm_of(pid) + " " + std::to_string(pid == getpid() ? 1 : 0) + " " + std::to_string(rss) + " " +
        std::to_string(pss));
  }
}

void note_arrival(const std::string& text) {
  const double at = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
  constexpr std::string_view prefix = "{\"id\":\"bench-";
  if (text.rfind(prefix, 0) != 0) return;
  auto dash = text.find('-', prefix.size());
  if (dash == std::string::npos) return;
  the_probe.arrivals[text.substr(prefix.size(), dash - prefix.size())][std::atoi(text.c_str() + dash + 1)] = at;
}

// Round trips (ms) timed natively: gaps between consecutive measured requests.
bj::array native_round_trips(const std::map<int, double>& arrivals) {
  bj::array out;
  for (int n = kWarmUp; n + 1 < kWarmUp + kRoundTrips; ++n) {
    auto a = arrivals.find(n), b = arrivals.find(n + 1);
    if (a != arrivals.end() && b != arrivals.end()) out.push_back((b->second - a->second) / 1000.0);
  }
  return out;
}

void on_round_trips(WebKitWebView*, std::optional<bj::value> result, Probe* probe) {
  probe->shell->bridge().set_arrival_observer({});
  if (result) {
    result->as_object()["nativePings"] = native_round_trips(probe->arrivals["ping"]);
    result->as_object()["nativeCommands"] = native_round_trips(probe->arrivals["cmd"]);
    say("roundtrips " + bj::serialize(*result));
  }
  finish_child();
}

void on_paint(WebKitWebView* view, std::optional<bj::value> result, Probe* probe) {
  if (!result) return finish_child();
  const auto& o = result->as_object();
  auto at = [&](const char* key) { return o.contains(key) ? std::to_string(o.at(key).to_number<double>()) : "0"; };
  report_cpu();
  say("paint " + at("at") + " " + at("ready") + " " + std::string(o.at("source").as_string()));
  if (!probe->full) return finish_child();
  g_timeout_add_seconds(kIdleSeconds, [](gpointer data) -> gboolean {
    auto* probe = static_cast<Probe*>(data);
    report_memory();
    probe->shell->bridge().set_arrival_observer(note_arrival);
    run_js(probe->shell->main_window()->web_view(), kRoundTripScript,
           bj::object{{"count", kRoundTrips}, {"warm", kWarmUp}}, on_round_trips, probe);
    return G_SOURCE_REMOVE;
  }, probe);
  (void)view;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  if (event == WEBKIT_LOAD_COMMITTED && !probe->committed) probe->committed = now_epoch_ms();
  if (event != WEBKIT_LOAD_FINISHED || probe->paint_asked) return;
  probe->finished = now_epoch_ms();
  probe->paint_asked = true;
  say("steps " + std::to_string(probe->setup_done) + " " + std::to_string(probe->committed) + " " +
      std::to_string(probe->finished));
  run_js(view, kPaintScript, {}, on_paint, probe);
}

int run_child(int argc, char** argv, bool full) {
  say("started " + std::to_string(now_epoch_ms()));
  Probe& probe = the_probe;
  probe.full = full;
  return gtk::run_desktop_program(argc, argv, [&probe](gtk::Shell& shell) {
    probe.shell = &shell;
    probe.setup_done = now_epoch_ms();
    auto window = shell.main_window();
    if (!window) {
      say("error no main window");
      return finish_child();
    }
    g_signal_connect(window->web_view(), "load-changed", G_CALLBACK(on_load_changed), &probe);
    // A page that never loads must not hold the benchmark.
    g_timeout_add_seconds(kChildTimeoutSeconds, [](gpointer) -> gboolean {
      say("error timed out");
      finish_child();
      return G_SOURCE_REMOVE;
    }, nullptr);
  });
}

// ---- the parent: launches and figures --------------------------------------------------

struct Launch {
  double spawned = 0;
  std::map<std::string, std::string> lines; // first word -> rest, last one wins
  std::vector<std::string> memory;
  std::string error;
};

// One launch in `home`, which the launches share: the first one meets a fresh profile
// (the engine's and the media framework's caches are built then), later ones a kept one.
Launch launch(const std::string& self, const std::string& home, bool full) {
  Launch out;

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    for (const char* drop : {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "XDG_RUNTIME_DIR="})
      if (v.rfind(drop, 0) == 0) v.clear();
    if (!v.empty()) env.push_back(v);
  }
  env.push_back("HOME=" + home);
  env.push_back("XDG_CONFIG_HOME=" + home + "/config");
  env.push_back("XDG_DATA_HOME=" + home + "/data");
  env.push_back("XDG_CACHE_HOME=" + home + "/cache");
  env.push_back("XDG_RUNTIME_DIR=" + home + "/run");
  std::vector<char*> envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string mode = full ? "--child-full" : "--child";
  char* argv[] = {const_cast<char*>(self.c_str()), mode.data(), nullptr};

  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) {
    out.error = "pipe failed";
    return out;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
  if (!std::getenv("KORVEL_BENCH_VERBOSE")) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  out.spawned = now_epoch_ms();
  int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[1]);
  if (rc != 0) {
    out.error = std::string("spawn failed: ") + std::strerror(rc);
    close(pipefd[0]);
    return out;
  }

  std::string buffer;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildTimeoutSeconds + 10);
  for (;;) {
    pollfd p{pipefd[0], POLLIN, 0};
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0 || poll(&p, 1, left) <= 0) {
      out.error = "the child did not finish in time";
      kill(pid, SIGKILL);
      break;
    }
    char chunk[65536];
    ssize_t n = read(pipefd[0], chunk, sizeof chunk);
    if (n <= 0) break;
    buffer.append(chunk, size_t(n));
  }
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::istringstream lines(buffer);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("bench:", 0) != 0) continue;
    line = line.substr(6);
    auto space = line.find(' ');
    std::string key = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "memory") out.memory.push_back(rest);
    else if (key == "error") out.error = rest;
    else out.lines[key] = rest;
  }
  if (out.error.empty() && !out.lines.count("paint")) out.error = "no first paint reported (exit status " + std::to_string(status) + ")";
  return out;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = size_t(std::min<double>(double(v.size() - 1), std::ceil(p / 100.0 * double(v.size())) - 1));
  return v[i];
}

std::vector<double> numbers(const bj::value& array) {
  std::vector<double> out;
  for (const auto& v : array.as_array()) out.push_back(v.to_number<double>());
  return out;
}

int run_parent(const std::string& self, int launches) {
  std::printf("Window: launch to first paint (goal <= 500 ms), idle memory (goal <= 120 MB), bridge round trip "
              "(goal p99 <= 5 ms)\n");
  // Figures on a busy machine mean little without its load.
  std::ifstream loadavg("/proc/loadavg");
  std::string load;
  std::getline(loadavg, load);
  std::printf("machine: %u processors, load average %s\n", std::thread::hardware_concurrency(), load.c_str());
  std::vector<double> paints;
  Launch last;
  char tmpl[] = "/tmp/korvel-window-bench-XXXXXX";
  const std::string home = mkdtemp(tmpl);
  for (const char* d : {"/config", "/data", "/cache", "/run"}) fs::create_directories(home + d);
  fs::permissions(home + "/run", fs::perms::owner_all);
  struct RemoveHome {
    std::string path;
    ~RemoveHome() { std::error_code ec; fs::remove_all(path, ec); }
  } remove_home{home};
  for (int i = 0; i < launches; ++i) {
    Launch l = launch(self, home, i == launches - 1);
    if (!l.error.empty()) {
      std::printf("launch %d: failed: %s\n", i + 1, l.error.c_str());
      return 1;
    }
    std::istringstream paint(l.lines["paint"]);
    double at = 0, ready = 0;
    std::string source;
    paint >> at >> ready;
    std::getline(paint >> std::ws, source);
    double started = std::stod(l.lines["started"]);
    std::istringstream steps(l.lines["steps"]);
    double setup = 0, committed = 0, finished = 0;
    steps >> setup >> committed >> finished;
    std::printf("launch %d: first paint %.0f ms (%s); on the way: program running %.0f, window created %.0f, "
                "page committed %.0f, page scripts done (DOMContentLoaded) %.0f, page loaded %.0f ms\n",
                i + 1, at - l.spawned, source.c_str(), started - l.spawned, setup - l.spawned, committed - l.spawned,
                ready ? ready - l.spawned : 0.0, finished - l.spawned);
    double cpu_program = 0, cpu_engine = 0;
    std::istringstream(l.lines["cpu"]) >> cpu_program >> cpu_engine;
    std::printf("          processor time used by then: program %.0f ms, web engine processes %.0f ms\n", cpu_program,
                cpu_engine);
    paints.push_back(at - l.spawned);
    last = std::move(l);
  }
  std::printf("launch to first paint: first launch (fresh profile) %.0f ms", paints.front());
  if (paints.size() > 1) {
    std::vector<double> later(paints.begin() + 1, paints.end());
    std::printf("; later launches median %.0f ms, worst %.0f ms over %zu", percentile(later, 50), percentile(later, 100),
                later.size());
  }
  std::printf(" (goal <= 500 ms)\n");

  long rss_total = 0, pss_total = 0, rss_program = 0;
  for (const auto& m : last.memory) {
    std::istringstream in(m);
    std::string name;
    int self_flag = 0;
    long rss = 0, pss = 0;
    in >> name >> self_flag >> rss >> pss;
    std::printf("idle memory: %-22s RSS %6.1f MB, PSS %6.1f MB\n", name.c_str(), double(rss) / 1024, double(pss) / 1024);
    rss_total += rss;
    pss_total += pss;
    if (self_flag) rss_program = rss;
  }
  std::printf("idle memory: program RSS %.1f MB; with the web engine's processes RSS %.1f MB, PSS %.1f MB "
              "(goal <= 120 MB)\n",
              double(rss_program) / 1024, double(rss_total) / 1024, double(pss_total) / 1024);

  if (!last.lines.count("roundtrips")) {
    std::printf("bridge round trip: not measured\n");
    return 1;
  }
  bj::value rt = bj::parse(last.lines["roundtrips"]);
  const double step = rt.at("step").to_number<double>();
  auto print = [&](const char* what, const bj::value& series, const char* goal) {
    auto each = numbers(series.at("each"));
    double mean = series.at("total").to_number<double>() / double(each.size());
    std::printf("bridge round trip, %-34s mean %.3f ms, p50 %.0f ms, p99 %.0f ms, max %.0f ms (n=%zu)%s\n", what, mean,
                percentile(each, 50), percentile(each, 99), percentile(each, 100), each.size(), goal);
  };
  auto print_native = [&](const char* what, const bj::value& series, const char* goal) {
    auto each = numbers(series);
    double sum = 0;
    for (double v : each) sum += v;
    std::printf("bridge round trip, %-34s mean %.3f ms, p50 %.3f ms, p99 %.3f ms, max %.3f ms (n=%zu)%s\n", what,
                each.empty() ? 0.0 : sum / double(each.size()), percentile(each, 50), percentile(each, 99),
                percentile(each, 100), each.size(), goal);
  };
  std::printf("timed natively (gap between the arrivals of consecutive requests, microsecond clock):\n");
  print_native("no-op ping:", rt.at("nativePings"), "");
  print_native("command default_workspace_root:", rt.at("nativeCommands"), " (goal p99 <= 5 ms)");
  std::printf("timed in the page:\n");
  print("no-op ping:", rt.at("pings"), "");
  print("command default_workspace_root:", rt.at("rawCommands"), "");
  print("the same through invoke():", rt.at("commands"), " (goal p99 <= 5 ms)");
  std::printf("(percentiles are in steps of the page clock, %.3f ms; the command answered %s)\n", step,
              bj::serialize(rt.at("sample")).c_str());
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--child") == 0 || std::strcmp(argv[1], "--child-full") == 0))
    return run_child(argc, argv, std::strcmp(argv[1], "--child-full") == 0);
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "korvel-window-bench needs an X display (run native/bench/window_shell.sh)\n");
    return 2;
  }
  int launches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string self = fs::read_symlink("/proc/self/exe");
  return run_parent(self, launches);
}
