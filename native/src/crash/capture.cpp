// The capture side of crash reporting: everything a fatal handler needs is prepared
// when the handlers are installed, so the signal handler itself only writes, with
// async-signal-safe calls, into a file opened by a path fixed in advance.
#include "crash/capture.hpp"

#include "crash/report_text.hpp"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>
#include <typeinfo>
#include <vector>

namespace korvel::crash {
namespace fs = std::filesystem;
namespace {

constexpr int kMaxFrames = 64;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// ---- what the fatal handlers need, prepared at start so they allocate nothing ----
struct Prepared {
  char tmp_path[PATH_MAX] = {};
  char final_path[PATH_MAX] = {};
  std::string header; // every line of the report that is known at start
  bool sampled_in = true;
};
Prepared* g_prepared = nullptr;            // set once by the first reporter, never freed
std::atomic<bool> g_report_written{false}; // one report per process
struct sigaction g_previous[NSIG];

std::string random_hex32() {
  std::random_device rd;
  std::string out;
  static const char* digits = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) out += digits[rd() & 15];
  return out;
}

std::string system_context_lines() {
  std::string out;
  struct utsname u {};
  if (uname(&u) == 0) {
    out += std::string("os_name: ") + u.sysname + "\n";
    out += std::string("os_release: ") + u.release + "\n";
    out += std::string("os_version: ") + u.version + "\n";
    out += std::string("machine: ") + u.machine + "\n";
  }
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) out += "exe: " + one_line(exe.string()) + "\n";
  out += "pid: " + std::to_string(getpid()) + "\n";
  if (long cpus = sysconf(_SC_NPROCESSORS_ONLN); cpus > 0) out += "cpus: " + std::to_string(cpus) + "\n";
  long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0)
    out += "memory_bytes: " + std::to_string(static_cast<unsigned long long>(pages) * page) + "\n";
  return out;
}

// ---- async-signal-safe writing ----
void put(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}
void put(int fd, const char* s) { put(fd, s, strlen(s)); }
void put_num(int fd, unsigned long long v, int base = 10) {
  char buf[32];
  int i = sizeof buf;
  do {
    buf[--i] = "0123456789abcdef"[v % static_cast<unsigned>(base)];
    v /= static_cast<unsigned>(base);
  } while (v && i > 0);
  if (base == 16) put(fd, "0x");
  put(fd, buf + i, sizeof buf - static_cast<size_t>(i));
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "signal";
  }
}

// Writes the report through a temporary file renamed into place, so the sender
// never reads half a report. Usable from a signal handler.
int open_report() { return open(g_prepared->tmp_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }
void finish_report(int fd) {
  close(fd);
  rename(g_prepared->tmp_path, g_prepared->final_path);
}
void put_common(int fd, const char* mechanism, const char* type) {
  put(fd, g_prepared->header.data(), g_prepared->header.size());
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  put(fd, "timestamp: ");
  put_num(fd, static_cast<unsigned long long>(ts.tv_sec));
  put(fd, "\nthread: ");
  put_num(fd, static_cast<unsigned long long>(syscall(SYS_gettid)));
  put(fd, "\nlevel: fatal\nmechanism: ");
  put(fd, mechanism);
  put(fd, "\ntype: ");
  put(fd, type);
  put(fd, "\n");
}
void put_frames(int fd, int skip) {
  void* frames[kMaxFrames];
  int n = backtrace(frames, kMaxFrames);
  put(fd, "frames:\n");
  if (n > skip) backtrace_symbols_fd(frames + skip, n - skip, fd);
}

bool claim_report() { return g_prepared && g_prepared->sampled_in && !g_report_written.exchange(true); }

void on_fatal_signal(int sig, siginfo_t* info, void*) {
  if (claim_report()) {
    int fd = open_report();
    if (fd >= 0) {
      put_common(fd, "signal", signal_name(sig));
      put(fd, "value: ");
      put(fd, signal_name(sig));
      if (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) {
        put(fd, " at address ");
        put_num(fd, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
      }
      put(fd, "\n");
      put_frames(fd, 1);
      finish_report(fd);
      put(2, "korvel: fatal signal ");
      put(2, signal_name(sig));
      put(2, "; crash report written to ");
      put(2, g_prepared->final_path);
      put(2, "\n");
    }
  }
  // Hand the signal to whoever handled it before (the default: end the process).
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);
}

// A report from ordinary code (terminate, fatal faults): may allocate.
void write_report(const char* mechanism, const std::string& type, std::string_view value) {
  if (!claim_report()) return;
  int fd = open_report();
  if (fd < 0) return;
  put_common(fd, mechanism, one_line(redact(type)).c_str());
  std::string v = "value: " + one_line(redact(value)) + "\n";
  put(fd, v.data(), v.size());
  put_frames(fd, 2);
  finish_report(fd);
}

void on_terminate() {
  std::string type = "std::terminate";
  std::string value = "terminate called without an active exception";
  if (auto ep = std::current_exception()) {
    if (auto* t = abi::__cxa_current_exception_type()) type = demangle(t->name());
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) { value = e.what(); } catch (...) {
      value = "exception of type " + type;
    }
  }
  write_report("terminate", type, value);
  std::fprintf(stderr, "korvel: uncaught exception %s: %s\n", type.c_str(), redact(value).c_str());
  if (g_prepared) std::fprintf(stderr, "korvel: crash report written to %s\n", g_prepared->final_path);
  std::fflush(stderr);
  std::abort();
}

} // namespace

void install_handlers(const Settings& s) {
  auto* p = new Prepared;
  std::mt19937 gen(std::random_device{}());
  p->sampled_in = s.sample_rate >= 1.0 || std::uniform_real_distribution<double>(0, 1)(gen) < s.sample_rate;
  const std::string id = random_hex32();
  const std::string final_path = s.folder + "/" + id + kReportSuffix;
  const std::string tmp_path = final_path + ".tmp";
  if (final_path.size() >= PATH_MAX || tmp_path.size() >= PATH_MAX) return;
  std::memcpy(p->final_path, final_path.c_str(), final_path.size() + 1);
  std::memcpy(p->tmp_path, tmp_path.c_str(), tmp_path.size() + 1);
  char rate[64];
  std::string h(kMagic);
  h += "event_id: " + id + "\n";
  h += "release: " + one_line(s.release) + "\n";
  h += "environment: " + one_line(s.environment) + "\n";
  std::snprintf(rate, sizeof rate, "%g", s.sample_rate);
  h += std::string("sample_rate: ") + rate + "\n";
  std::snprintf(rate, sizeof rate, "%g", s.traces_sample_rate);
  h += std::string("traces_sample_rate: ") + rate + "\n";
  h += system_context_lines();
  p->header = std::move(h);

  // Load the unwinder now: its first use allocates, which a signal handler must not.
  void* warm[2];
  backtrace(warm, 2);

  // A small stack of its own lets the handler run even after a stack overflow of
  // the thread that starts the reporter (the main thread).
  static std::vector<char> alt(std::max<size_t>(SIGSTKSZ, 64 * 1024));
  stack_t ss{};
  ss.ss_sp = alt.data();
  ss.ss_size = alt.size();
  sigaltstack(&ss, nullptr);

  g_prepared = p;
  for (int sig : kFatalSignals) {
    struct sigaction sa {};
    sa.sa_sigaction = on_fatal_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, &g_previous[sig]);
  }
  std::set_terminate(on_terminate);
}

void report_fatal(std::string_view message) { write_report("panic", "panic", message); }

} // namespace korvel::crash
