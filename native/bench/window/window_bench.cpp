// korvel-window-bench: figures of the desktop window, measured on the real program.
//
//   korvel-window-bench [launches]   (needs an X display; window_shell.sh provides one)
//
// Starts itself `launches` times (default 5) as a child that runs the same start-up as
// `korvel` (gtk::run_desktop_program) in a temporary home the launches share (the
// first meets a fresh profile), each time followed by the anchor, korvel-bare-window
// (one WebKitGTK web view with the engine's defaults loading one static page, in a
// home of its own), and prints for both:
//   - launch to first paint: from just before the child is spawned to the page's
//     first contentful paint (the engine's own paint timing), with the way there and
//     the processor time spent by then (with KORVEL_BENCH_TRACE=1 also the page's
//     own marks, e.g. the boot's steps and the mount, on the same clock);
//   - idle memory of the last launch, 3 s after its first paint: resident and
//     proportional set sizes of the program and of the web engine's processes;
//   - the program's figures as multiples of the bare window's;
//   - bridge round trips of the last launch, timed in the page: the no-op
//     `{id, ping:true}` message and a small command (`default_workspace_root`), both
//     through the page's request event, the isolated bridge script and the native
//     message handler.
#include "gtk/program.hpp"
#include "window/child_probe.hpp"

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
using namespace korvel::bench;

constexpr int kRoundTrips = 2000;
constexpr int kWarmUp = 200;
constexpr int kIdleSeconds = 3;
constexpr int kChildTimeoutSeconds = 90;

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
  // Arrival times (µs, steady clock) of the benchmark's own requests, by kind and
  // number: the gap between request n and n+1 of a series is one whole round trip.
  std::map<std::string, std::map<int, double>> arrivals;
};
Probe the_probe; // the child's one observer

// Closes the main window as a user would, which ends the program.
void finish_child() {
  auto window = the_probe.shell ? the_probe.shell->main_window() : nullptr;
  if (window && !window->closed()) gtk_window_close(window->gtk_window());
  else gtk_main_quit();
}

void note_arrival(const std::string& text) {
  const double at =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

void on_round_trips(WebKitWebView*, JSCValue* value, void* data) {
  auto* probe = static_cast<Probe*>(data);
  probe->shell->bridge().set_arrival_observer({});
  std::optional<bj::value> result;
  if (value) {
    char* text = jsc_value_to_json(value, 0);
    if (text) result = bj::parse(text);
    g_free(text);
  }
  if (result) {
    result->as_object()["nativePings"] = native_round_trips(probe->arrivals["ping"]);
    result->as_object()["nativeCommands"] = native_round_trips(probe->arrivals["cmd"]);
    say("roundtrips " + bj::serialize(*result));
  }
  finish_child();
}

void on_painted(WebKitWebView*, bool ok) {
  if (!ok || !the_probe.full) return finish_child();
  g_timeout_add_seconds(
      kIdleSeconds,
      [](gpointer) -> gboolean {
        Probe* probe = &the_probe;
        report_memory();
        probe->shell->bridge().set_arrival_observer(note_arrival);
        run_js(probe->shell->main_window()->web_view(), kRoundTripScript, {{"count", kRoundTrips}, {"warm", kWarmUp}},
               on_round_trips, probe);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

int run_child(int argc, char** argv, bool full) {
  say("started " + std::to_string(now_epoch_ms()));
  Probe& probe = the_probe;
  probe.full = full;
  return gtk::run_desktop_program(argc, argv, [&probe](gtk::Shell& shell) {
    probe.shell = &shell;
    auto window = shell.main_window();
    if (!window) {
      say("error no main window");
      return finish_child();
    }
    watch_first_paint(window->web_view(), now_epoch_ms(), on_painted);
    // A page that never loads must not hold the benchmark.
    g_timeout_add_seconds(
        kChildTimeoutSeconds,
        [](gpointer) -> gboolean {
          say("error timed out");
          finish_child();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  });
}

// ---- the parent: launches and figures --------------------------------------------------

struct Launch {
  double spawned = 0;
  std::map<std::string, std::string> lines; // first word -> rest, last one wins
  std::vector<std::string> memory;
  std::string error;
};

// One launch of `argv` (argv[0] the program) in `home`, which the launches of one
// program share: the first one meets a fresh profile (the engine's and the media
// framework's caches are built then), later ones a kept one.
Launch launch(std::vector<std::string> args, const std::string& home) {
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
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) {
    out.error = "pipe failed";
    return out;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
  if (!std::getenv("KORVEL_BENCH_VERBOSE"))
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  out.spawned = now_epoch_ms();
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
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
    int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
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
  if (out.error.empty() && !out.lines.count("paint"))
    out.error = "no first paint reported (exit status " + std::to_string(status) + ")";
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

// A folder for one program's launches, removed at the end.
struct Home {
  std::string path;
  Home() {
    char tmpl[] = "/tmp/korvel-window-bench-XXXXXX";
    path = mkdtemp(tmpl);
    for (const char* d : {"/config", "/data", "/cache", "/run"}) fs::create_directories(path + d);
    fs::permissions(path + "/run", fs::perms::owner_all);
  }
  ~Home() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The bare window's one static page: a heading and some text, no script.
constexpr const char* kStaticPage = R"HTML(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Bare window</title>
<style>body { font-family: sans-serif; margin: 2rem; background: #101014; color: #e8e8ee; }</style></head>
<body><h1>A static page</h1><p>One web view in one window, with the engine's defaults.</p></body></html>
)HTML";

// The page's way to its first paint (KORVEL_BENCH_TRACE=1): its marks and paints, in
// ms after the spawn.
void print_trace(const char* who, const bj::value& t, double spawned) {
  std::vector<std::pair<double, std::string>> rows;
  for (const char* kind : {"marks", "paints"})
    for (const auto& m : t.at(kind).as_array())
      rows.emplace_back(m.at(1).to_number<double>() - spawned, std::string(m.at(0).as_string()));
  std::sort(rows.begin(), rows.end());
  for (const auto& [at, what] : rows) std::printf("%*s %7.0f %s\n", int(std::strlen(who)), "", at, what.c_str());
}

// When the page itself was first painted (the application's launch mark), in epoch
// ms; 0 where the page has no such mark (the bare window's page is its first paint).
double page_painted_at(const bj::value& t) {
  if (t.is_null()) return 0;
  for (const auto& m : t.at("marks").as_array())
    if (m.at(0).as_string() == "korvel:page-painted") return m.at(1).to_number<double>();
  return 0;
}

struct Paints {
  double first = 0; // the first contentful paint, ms after the spawn
  double page = 0;  // the page itself painted, ms after the spawn
};

// Prints one launch; answers its first paint and its page's (ms after the spawn).
Paints print_launch(const char* who, int n, Launch& l) {
  std::istringstream paint(l.lines["paint"]);
  double at = 0, ready = 0;
  std::string source;
  paint >> at >> ready;
  std::getline(paint >> std::ws, source);
  double started = std::stod(l.lines["started"]);
  std::istringstream steps(l.lines["steps"]);
  double setup = 0, committed = 0, finished = 0;
  steps >> setup >> committed >> finished;
  std::printf(
      "%s launch %d: first paint %.0f ms (%s); on the way: program running %.0f, window created %.0f, "
      "page committed %.0f, page scripts done (DOMContentLoaded) %.0f, page loaded %.0f ms\n",
      who, n, at - l.spawned, source.c_str(), started - l.spawned, setup - l.spawned, committed - l.spawned,
      ready ? ready - l.spawned : 0.0, finished - l.spawned);
  // The page's marks and paints; null where the launch sent none.
  const bj::value trace = l.lines.count("trace") ? bj::parse(l.lines["trace"]) : bj::value();
  if (std::getenv("KORVEL_BENCH_TRACE") && !trace.is_null()) print_trace(who, trace, l.spawned);
  double cpu_program = 0, cpu_engine = 0;
  std::istringstream(l.lines["cpu"]) >> cpu_program >> cpu_engine;
  std::printf("%*s processor time used by then: program %.0f ms, web engine processes %.0f ms\n", int(std::strlen(who)),
              "", cpu_program, cpu_engine);
  const double page = page_painted_at(trace);
  if (page)
    std::printf("%*s the page itself painted in the loader's place at %.0f ms\n", int(std::strlen(who)), "",
                page - l.spawned);
  return {at - l.spawned, page ? page - l.spawned : at - l.spawned};
}

struct Memory {
  long program_rss = 0, rss = 0, pss = 0; // kB; rss and pss of every process
};

Memory print_memory(const char* who, const Launch& l) {
  Memory m;
  for (const auto& line : l.memory) {
    std::istringstream in(line);
    std::string name;
    int self_flag = 0;
    long rss = 0, pss = 0;
    in >> name >> self_flag >> rss >> pss;
    std::printf("idle memory, %s: %-22s RSS %6.1f MB, PSS %6.1f MB\n", who, name.c_str(), double(rss) / 1024,
                double(pss) / 1024);
    m.rss += rss;
    m.pss += pss;
    if (self_flag) m.program_rss = rss;
  }
  std::printf("idle memory, %s: program RSS %.1f MB; with the web engine's processes RSS %.1f MB, PSS %.1f MB\n", who,
              double(m.program_rss) / 1024, double(m.rss) / 1024, double(m.pss) / 1024);
  return m;
}

// Launches after the first (which builds the profile); the first alone when there is one.
std::vector<double> later(const std::vector<double>& paints) {
  return paints.size() > 1 ? std::vector<double>(paints.begin() + 1, paints.end()) : paints;
}

int run_parent(const std::string& self, int launches) {
  std::printf(
      "Window: the program beside a bare WebKitGTK window loading one static page, launched in turn: "
      "launch to first paint (goal <= 1.3x the bare window's), idle memory (program RSS goal <= 1.15x, all "
      "processes' PSS goal <= 1.3x the bare window's), bridge round trip (goal p99 <= 5 ms)\n");
  // Figures on a busy machine mean little without its load.
  std::ifstream loadavg("/proc/loadavg");
  std::string load;
  std::getline(loadavg, load);
  std::printf("machine: %u processors, load average %s\n", std::thread::hardware_concurrency(), load.c_str());
  const std::string bare = (fs::path(self).parent_path() / "korvel-bare-window").string();
  Home home, bare_home;
  const std::string page = bare_home.path + "/page.html";
  std::ofstream(page) << kStaticPage;
  std::vector<double> paints, bare_paints, pages;
  Launch last, bare_last;
  for (int i = 0; i < launches; ++i) {
    const bool full = i == launches - 1;
    Launch l = launch({self, full ? "--child-full" : "--child"}, home.path);
    std::vector<std::string> bare_args{bare, page, "1400", "900"};
    if (full) bare_args.push_back("--full");
    Launch b = launch(bare_args, bare_home.path);
    for (auto [who, x] : {std::pair<const char*, Launch*>{"korvel", &l}, {"bare", &b}})
      if (!x->error.empty()) {
        std::printf("%s launch %d: failed: %s\n", who, i + 1, x->error.c_str());
        return 1;
      }
    const Paints ours = print_launch("korvel", i + 1, l);
    paints.push_back(ours.first);
    pages.push_back(ours.page);
    bare_paints.push_back(print_launch("bare  ", i + 1, b).first);
    last = std::move(l);
    bare_last = std::move(b);
  }
  std::printf("launch to first paint: first launch (fresh profile) korvel %.0f ms, bare %.0f ms", paints.front(),
              bare_paints.front());
  if (paints.size() > 1)
    std::printf("; later launches median korvel %.0f ms, bare %.0f ms (worst %.0f / %.0f ms over %zu)",
                percentile(later(paints), 50), percentile(later(bare_paints), 50), percentile(later(paints), 100),
                percentile(later(bare_paints), 100), paints.size() - 1);
  std::printf(": %.2fx the bare window's (goal <= 1.30x)\n",
              percentile(later(paints), 50) / percentile(later(bare_paints), 50));
  // The first paint is the entry page's loader; the page the user came for follows.
  std::printf(
      "launch to the page itself painted: later launches median korvel %.0f ms (worst %.0f ms): %.2fx the bare "
      "window's first paint\n",
      percentile(later(pages), 50), percentile(later(pages), 100),
      percentile(later(pages), 50) / percentile(later(bare_paints), 50));

  const Memory ours = print_memory("korvel", last), theirs = print_memory("bare", bare_last);
  std::printf(
      "idle memory: program RSS %.2fx the bare window's (goal <= 1.15x); all processes' PSS %.2fx (goal <= "
      "1.30x)\n",
      double(ours.program_rss) / double(theirs.program_rss), double(ours.pss) / double(theirs.pss));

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
