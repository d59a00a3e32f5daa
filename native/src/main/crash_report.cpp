/*
 * Records a fatal signal, an uncaught exception or a reported fault as a text file, and posts the
 * files found at a start to an endpoint as JSON. Reporter::start creates the folder, installs the
 * handlers once per process and starts the sending thread. The crash paths share g_prepared,
 * filled in beforehand, and g_report_written, which lets one report through. The text format joins
 * the two halves: a magic line, "name: value" lines, then "frames:" and one frame per line up to
 * the end. A file is deleted once delivered or refused for good, and otherwise stays for a later
 * start.
 */
#include "main/crash_report.hpp"

#include "core/json.hpp"
#include "core/log.hpp"
#include "core/ports.hpp"
#include "crash_settings.h"

#include <curl/curl.h>
#include <elf.h>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <typeinfo>
#include <vector>

namespace korvel::main::crash {
namespace fs = std::filesystem;
namespace {

constexpr const char* kMagic = "korvel crash report\n";
// Deeper traces are cut here; a fixed bound lets the frame array live on the stack of the handler.
constexpr int kMaxFrames = 64;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// ---- what the fatal handlers need, prepared at start so they allocate nothing ----
struct Prepared {
  char tmp_path[PATH_MAX] = {};
  char final_path[PATH_MAX] = {};
  std::string header; // every line of the report that is known at start
  bool sampled_in = true;
};
Prepared* g_prepared = nullptr;          // set once by the first reporter, never freed
std::atomic<bool> g_report_written{false}; // one report per process
// Indexed by signal number; install_handlers fills the slots of kFatalSignals and on_fatal_signal
// restores from them.
struct sigaction g_previous[NSIG];

std::string random_hex32() {
  std::random_device rd;
  std::string out;
  static const char* digits = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) out += digits[rd() & 15];
  return out;
}

// The report is read back line by line, so a raw line break in a value could start a false field
// or a false "frames:" section.
std::string one_line(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// A line whose system call fails is left out; report_to_json then gives null for that field.
std::string system_context_lines() {
  std::string out;
  struct utsname u{};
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
  if (pages > 0 && page > 0) out += "memory_bytes: " + std::to_string(static_cast<unsigned long long>(pages) * page) + "\n";
  return out;
}

// ---- async-signal-safe writing ----
void put(int fd, const char* s, size_t n) {
  // write may take only part of the data, so the loop goes on from where it stopped. An
  // interrupted call is repeated; any other failure drops the rest, since a crashing process has
  // nowhere to report it.
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}
void put(int fd, const char* s) { put(fd, s, strlen(s)); }
// Digits are filled in from the end of the buffer: 255 in base 16 stores "f", then "f", and prints
// 0xff. The do-while makes zero print as "0", and 32 characters hold the 20 decimal digits a
// 64-bit value can need.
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
int open_report() {
  // Mode 0600 keeps the report readable by its owner only, as it holds paths and exception texts.
  return open(g_prepared->tmp_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}
void finish_report(int fd) {
  close(fd);
  rename(g_prepared->tmp_path, g_prepared->final_path);
}
// The header goes first because it begins with the magic line that report_to_json requires. The
// caller adds the value line next and the frames last.
void put_common(int fd, const char* mechanism, const char* type) {
  put(fd, g_prepared->header.data(), g_prepared->header.size());
  struct timespec ts{};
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
// Must be the last part of a report: the reader takes every line after "frames:" as a frame.
// `skip` drops the innermost entries, which belong to the reporting code. backtrace_symbols_fd
// writes straight to the descriptor, where backtrace_symbols would call malloc.
void put_frames(int fd, int skip) {
  void* frames[kMaxFrames];
  int n = backtrace(frames, kMaxFrames);
  put(fd, "frames:\n");
  if (n > skip) backtrace_symbols_fd(frames + skip, n - skip, fd);
}

// exchange returns the old value, so when several threads crash together just one gets true. The
// order of the tests matters: before installation, or when this process was not sampled, the flag
// stays untouched.
bool claim_report() {
  return g_prepared && g_prepared->sampled_in && !g_report_written.exchange(true);
}

// Works only from g_prepared and the put functions: the interrupted code may hold the allocator's
// lock, so a std::string or a log call here could hang the process.
void on_fatal_signal(int sig, siginfo_t* info, void*) {
  if (claim_report()) {
    int fd = open_report();
    if (fd >= 0) {
      put_common(fd, "signal", signal_name(sig));
      put(fd, "value: ");
      put(fd, signal_name(sig));
      // These signals carry the faulting address in si_addr; a SIGABRT raised by abort has none.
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
  // The signal is blocked while its own handler runs, so this one stays pending until the return
  // and then meets the handler restored above. Without that restore it would come back here again
  // and again.
  raise(sig);
}

// Gives the name back unchanged when it is not a mangled one, such as "main". __cxa_demangle
// allocates its result with malloc, so the caller frees it and the signal handler must not use
// this function.
std::string demangle(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = (status == 0 && d) ? d : name;
  std::free(d);
  return out;
}

// A report from ordinary code (terminate, fatal faults): may allocate.
void write_report(const char* mechanism, const std::string& type, std::string_view value) {
  if (!claim_report()) return;
  int fd = open_report();
  if (fd < 0) return;
  // Redaction runs before the line breaks are escaped, because a real line break ends a header's
  // value; once escaped it would no longer stop the search.
  put_common(fd, mechanism, one_line(redact(type)).c_str());
  std::string v = "value: " + one_line(redact(value)) + "\n";
  put(fd, v.data(), v.size());
  put_frames(fd, 2);
  finish_report(fd);
}

// Writes its report before abort raises SIGABRT. on_fatal_signal then finds the report already
// claimed and only passes the signal on, so the exception's type and text are what the file keeps.
void on_terminate() {
  std::string type = "std::terminate";
  std::string value = "terminate called without an active exception";
  if (auto ep = std::current_exception()) {
    if (auto* t = abi::__cxa_current_exception_type()) type = demangle(t->name());
    try {
      // Rethrowing is the way to reach what() from an exception_ptr; an exception not derived from
      // std::exception is described by its type name alone.
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      value = e.what();
    } catch (...) {
      value = "exception of type " + type;
    }
  }
  write_report("terminate", type, value);
  std::fprintf(stderr, "korvel: uncaught exception %s: %s\n", type.c_str(), redact(value).c_str());
  if (g_prepared) std::fprintf(stderr, "korvel: crash report written to %s\n", g_prepared->final_path);
  std::fflush(stderr);
  std::abort();
}

void install_handlers(const Settings& s) {
  auto* p = new Prepared;
  std::mt19937 gen(std::random_device{}());
  // Decided once for the whole process. The draw lies in [0, 1): with a rate of 0.25 a draw of 0.1
  // is kept and 0.6 is not, and a rate of 0 keeps nothing.
  p->sampled_in = s.sample_rate >= 1.0 || std::uniform_real_distribution<double>(0, 1)(gen) < s.sample_rate;
  // The same id names the file and becomes event_id, so a file on disk can be matched with the
  // report that was sent.
  const std::string id = random_hex32();
  const std::string final_path = s.folder + "/" + id + kReportSuffix;
  const std::string tmp_path = final_path + ".tmp";
  // A path that does not fit its buffer ends the setup here: g_prepared stays null, no handler is
  // installed and claim_report refuses every report.
  if (final_path.size() >= PATH_MAX || tmp_path.size() >= PATH_MAX) return;
  std::memcpy(p->final_path, final_path.c_str(), final_path.size() + 1);
  std::memcpy(p->tmp_path, tmp_path.c_str(), tmp_path.size() + 1);
  char rate[64];
  std::string h = kMagic;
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

  // Set before the handlers go in, and only when complete: a signal that arrived with the pointer
  // still null would leave no report.
  g_prepared = p;
  for (int sig : kFatalSignals) {
    struct sigaction sa{};
    sa.sa_sigaction = on_fatal_signal;
    // SA_ONSTACK selects the alternate stack set above; SA_SIGINFO passes the siginfo_t that holds
    // the fault address.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, &g_previous[sig]);
  }
  std::set_terminate(on_terminate);
}

// ---- reading reports back ----
struct Frame {
  std::string module, function, offset, address, raw;
};

// Parses a backtrace_symbols line: "module(symbol+0xoff) [0xaddr]" (the space
// before the address is optional).
Frame parse_frame(std::string_view line) {
  Frame f;
  f.raw = std::string(line);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  auto lb = line.rfind('[');
  if (lb != std::string_view::npos && !line.empty() && line.back() == ']') {
    f.address = std::string(line.substr(lb + 1, line.size() - lb - 2));
    line = line.substr(0, lb);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  }
  auto open = line.find('(');
  if (open != std::string_view::npos && !line.empty() && line.back() == ')') {
    f.module = std::string(line.substr(0, open));
    std::string_view inside = line.substr(open + 1, line.size() - open - 2);
    auto plus = inside.rfind('+');
    std::string_view sym = plus == std::string_view::npos ? inside : inside.substr(0, plus);
    if (plus != std::string_view::npos) f.offset = std::string(inside.substr(plus + 1));
    if (!sym.empty()) f.function = demangle(std::string(sym).c_str());
  } else {
    f.module = std::string(line);
  }
  return f;
}

// A read-only mapping of a whole file (empty when it cannot be mapped).
class MappedFile {
public:
  MappedFile(const std::string& path, size_t size) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || size == 0) {
      if (fd >= 0) close(fd);
      return;
    }
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (p != MAP_FAILED) {
      data_ = static_cast<const char*>(p);
      size_ = size;
    }
  }
  ~MappedFile() {
    if (data_) munmap(const_cast<char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  // Points into the mapping, so it must not outlive this object.
  std::string_view view() const { return {data_ ? data_ : "", size_}; }

private:
  const char* data_ = nullptr;
  size_t size_ = 0;
};

// Names the functions a trace shows only as "module(+0xoffset)" (local symbols such
// as static functions) from the module's ELF symbol table. Runs when a report is
// sent, never inside the crashing process.
class ElfSymbolizer {
public:
  // `written_at`: the report's time; a module changed since then (an update) is not
  // used, as its symbols may no longer match.
  std::optional<std::string> name(const std::string& module, uint64_t offset, long long written_at) {
    auto it = modules_.find(module);
    // Each module is loaded once and cached, also when loading gave no symbols, so a missing file
    // is not tried again for every frame.
    if (it == modules_.end()) it = modules_.emplace(module, load(module, written_at)).first;
    const auto& syms = it->second.syms;
    uint64_t addr = offset + it->second.base;
    // Finds the first symbol that starts after the address; the one before it is the candidate.
    // With base 0x400000 and offset 0x1136 the address is 0x401136, which falls in a symbol at
    // 0x401130 of size 0x20.
    auto pos = std::upper_bound(syms.begin(), syms.end(), addr, [](uint64_t a, const Sym& s) { return a < s.start; });
    if (pos == syms.begin()) return std::nullopt;
    --pos;
    // Rejects an address in the gap behind the candidate. A symbol of size 0 counts as one byte,
    // so it matches at its exact start only.
    if (addr >= pos->start + std::max<uint64_t>(pos->size, 1)) return std::nullopt;
    return demangle(pos->name.c_str());
  }

private:
  struct Sym {
    uint64_t start, size;
    std::string name;
  };
  struct Module {
    uint64_t base = 0;
    std::vector<Sym> syms;
  };

  // Any failed check returns the module without symbols, and name() then gives nullopt. The symbol
  // names are copied, as the mapping ends with this function.
  static Module load(const std::string& path, long long written_at) {
    Module m;
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return m;
    if (written_at > 0 && st.st_mtime > written_at) return m;
    MappedFile file(path, static_cast<size_t>(st.st_size));
    std::string_view data = file.view();
    if (data.size() < sizeof(Elf64_Ehdr) || data.compare(0, 4, ELFMAG) != 0 || data[EI_CLASS] != ELFCLASS64) return m;
    Elf64_Ehdr eh;
    std::memcpy(&eh, data.data(), sizeof eh);
    // Compares the length with what remains after the offset; adding the two could wrap around for
    // a damaged header and pass.
    auto in_range = [&](uint64_t off, uint64_t len) { return off <= data.size() && len <= data.size() - off; };
    // A fixed-address executable stores absolute addresses in its symbols while the trace gives
    // offsets from where it is loaded, so the first loadable segment's address is added back.
    // Other files keep base 0.
    if (eh.e_type == ET_EXEC && in_range(eh.e_phoff, uint64_t(eh.e_phnum) * sizeof(Elf64_Phdr))) {
      for (int i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        std::memcpy(&ph, data.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
        if (ph.p_type == PT_LOAD) { m.base = ph.p_vaddr; break; }
      }
    }
    if (!in_range(eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr))) return m;
    std::vector<Elf64_Shdr> sh(eh.e_shnum);
    std::memcpy(sh.data(), data.data() + eh.e_shoff, sh.size() * sizeof(Elf64_Shdr));
    // The full symbol table is tried first, as it includes static functions; the dynamic table
    // serves only when the first gives no function, as in a stripped file.
    for (uint32_t want : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)}) {
      for (const auto& s : sh) {
        if (s.sh_type != want || s.sh_link >= sh.size() || !in_range(s.sh_offset, s.sh_size)) continue;
        const auto& strs = sh[s.sh_link];
        if (!in_range(strs.sh_offset, strs.sh_size)) continue;
        for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= s.sh_size; off += sizeof(Elf64_Sym)) {
          Elf64_Sym sym;
          std::memcpy(&sym, data.data() + s.sh_offset + off, sizeof sym);
          // Value 0 marks a function imported from another module, which has no address here. The
          // name offset is checked so that strnlen below starts inside the string table.
          if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_name >= strs.sh_size) continue;
          const char* name = data.data() + strs.sh_offset + sym.st_name;
          m.syms.push_back({sym.st_value, sym.st_size, std::string(name, strnlen(name, strs.sh_size - sym.st_name))});
        }
      }
      if (!m.syms.empty()) break;
    }
    // The binary search in name() needs the symbols ordered by start address.
    std::sort(m.syms.begin(), m.syms.end(), [](const Sym& a, const Sym& b) { return a.start < b.start; });
    return m;
  }

  std::map<std::string, Module> modules_;
};

// Only the text is lowered, so `word` must be given in lower case.
bool starts_with_ci(std::string_view s, size_t at, std::string_view word) {
  if (at + word.size() > s.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
  return true;
}

// Reporting every byte as taken makes curl go on; a smaller count would abort the transfer, and
// without this callback the answer would be printed to stdout.
size_t send_callback_sink(char*, size_t size, size_t nmemb, void*) { return size * nmemb; }

// A nonzero result makes curl abort the transfer, which keeps the destructor of Reporter from
// waiting out the timeout.
int progress_callback(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

std::once_flag g_curl_once;

} // namespace

// The environment variable replaces the built-in endpoint only when it parses and its host, cut at
// the port or path, is the local one; otherwise it is ignored with a message. An unset or empty
// variable changes nothing.
Settings settings_from_build() {
  Settings s;
  s.dsn = KORVEL_BUILD_CRASH_DSN;
  s.environment = KORVEL_BUILD_CRASH_ENVIRONMENT;
  if (const char* env = std::getenv(kDsnVar); env && *env) {
    auto ep = parse_dsn(env);
    std::string host;
    if (ep) {
      std::string_view url = ep->url;
      url.remove_prefix(url.find("://") + 3);
      host = std::string(url.substr(0, url.find_first_of(":/")));
    }
    if (host == "127.0.0.1") s.dsn = env;
    else std::fprintf(stderr, "korvel: ignoring %s: only an endpoint on 127.0.0.1 may replace the built-in one\n", kDsnVar);
  }
  s.folder = make_xdg_folders()->data_dir() + "/Korvel/crashes";
  return s;
}

// Behind the scheme, "k:s@h/7/" gives key "k", host "h" and project "7", and the URL's path
// becomes /api/7/crash-reports/. Whatever follows a colon in the key part is dropped; a port stays
// with the host. An empty part, or a project with a further slash, a query or a fragment, gives
// nullopt.
std::optional<Endpoint> parse_dsn(std::string_view dsn) {
  auto sep = dsn.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string_view scheme = dsn.substr(0, sep);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = dsn.substr(sep + 3);
  auto at = rest.find('@');
  auto slash = rest.find('/');
  if (at == std::string_view::npos || slash == std::string_view::npos || at > slash) return std::nullopt;
  std::string_view key = rest.substr(0, at);
  key = key.substr(0, key.find(':'));
  std::string_view host = rest.substr(at + 1, slash - at - 1);
  std::string_view project = rest.substr(slash + 1);
  while (!project.empty() && project.back() == '/') project.remove_suffix(1);
  if (key.empty() || host.empty() || project.empty() || project.find_first_of("/?#") != std::string_view::npos)
    return std::nullopt;
  return Endpoint{std::string(scheme) + "://" + std::string(host) + "/api/" + std::string(project) + "/crash-reports/",
                  std::string(key)};
}

// Replaces secret values and keeps the text around them: "x?token=abc&y=1" becomes
// "x?token=[redacted]&y=1". The match needs no word boundary, so "access_token=" is caught as
// well. Redacting a text twice does no harm, and the sender does so with values that were redacted
// when written.
std::string redact(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  // Finds where a value stops. A header value may contain spaces, as in "Bearer abc", so there
  // only a quote or a line break ends it; a token also ends at URL and text separators.
  auto value_end = [&](size_t from, bool header) {
    size_t j = from;
    while (j < s.size()) {
      char c = s[j];
      if (c == '\n' || c == '\r' || c == '"' || c == '\'') break;
      if (!header && (c == '&' || c == '#' || c == ' ' || c == '\t' || c == ';' || c == ',' || c == ')' || c == '>' || c == '<'))
        break;
      ++j;
    }
    return j;
  };
  while (i < s.size()) {
    if (starts_with_ci(s, i, "token=")) {
      out += s.substr(i, 6);
      size_t end = value_end(i + 6, false);
      if (end > i + 6) out += "[redacted]";
      i = end;
      continue;
    }
    if (starts_with_ci(s, i, "authorization")) {
      size_t j = i + 13;
      // The separator of a header ("Authorization: x"), a field ("authorization=x")
      // or a JSON member ("Authorization":"x").
      size_t k = j;
      if (k < s.size() && s[k] == '"') ++k;
      while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
      if (k < s.size() && (s[k] == ':' || s[k] == '=')) {
        ++k;
        while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
        if (k < s.size() && s[k] == '"') ++k;
        size_t end = value_end(k, true);
        out += s.substr(i, k - i);
        if (end > k) out += "[redacted]";
        i = end;
        continue;
      }
      // The word without a separator is ordinary text: it is copied and the scan goes on behind
      // it.
      out += s.substr(i, j - i);
      i = j;
      continue;
    }
    out += s[i++];
  }
  return out;
}

// Returns nullopt for text without the magic line or an event_id, which makes the sender delete
// the file. Other missing fields become null in the JSON, so a report cut short can still be sent.
std::optional<std::string> report_to_json(std::string_view text) {
  if (text.substr(0, std::strlen(kMagic)) != kMagic) return std::nullopt;
  std::map<std::string, std::string, std::less<>> fields;
  std::vector<Frame> frames;
  std::istringstream in{std::string(text.substr(std::strlen(kMagic)))};
  std::string line;
  bool in_frames = false;
  while (std::getline(in, line)) {
    if (in_frames) {
      if (!line.empty()) frames.push_back(parse_frame(line));
      continue;
    }
    if (line == "frames:") {
      in_frames = true;
      continue;
    }
    auto colon = line.find(": ");
    // Splits at the first ": ", so a value may contain that sequence itself. If a name occurs
    // twice, the later line wins.
    if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
  }
  auto field = [&](std::string_view k) -> boost::json::value {
    auto it = fields.find(k);
    if (it == fields.end()) return nullptr;
    return boost::json::value(redact(it->second));
  };
  auto number = [&](std::string_view k) -> boost::json::value {
    auto it = fields.find(k);
    if (it == fields.end()) return nullptr;
    char* end = nullptr;
    double d = std::strtod(it->second.c_str(), &end);
    if (end == it->second.c_str()) return nullptr;
    return d;
  };
  auto integer = [&](std::string_view k) -> boost::json::value {
    auto it = fields.find(k);
    if (it == fields.end()) return nullptr;
    return static_cast<std::int64_t>(std::strtoll(it->second.c_str(), nullptr, 10));
  };
  if (!fields.count("event_id")) return std::nullopt;

  boost::json::object body;
  body["event_id"] = field("event_id");
  body["timestamp"] = integer("timestamp");
  body["platform"] = "native";
  body["level"] = field("level");
  body["release"] = field("release");
  body["environment"] = field("environment");
  body["sample_rates"] = boost::json::object{{"error", number("sample_rate")}, {"traces", number("traces_sample_rate")}};
  ElfSymbolizer symbolizer;
  // Without a timestamp this is 0, which turns off the symbolizer's check for a module changed
  // since the crash.
  const long long written_at = fields.count("timestamp") ? std::atoll(fields["timestamp"].c_str()) : 0;
  boost::json::array fr;
  for (auto& f : frames) {
    // Only frames with an offset but no function need the symbol table; if the lookup fails, the
    // function stays null and the raw line still goes out.
    if (f.function.empty() && !f.offset.empty() && !f.module.empty()) {
      if (auto n = symbolizer.name(f.module, std::strtoull(f.offset.c_str(), nullptr, 16), written_at)) f.function = *n;
    }
    boost::json::object o;
    o["module"] = redact(f.module);
    o["function"] = f.function.empty() ? boost::json::value(nullptr) : boost::json::value(redact(f.function));
    o["offset"] = f.offset.empty() ? boost::json::value(nullptr) : boost::json::value(f.offset);
    o["address"] = f.address.empty() ? boost::json::value(nullptr) : boost::json::value(f.address);
    o["raw"] = redact(f.raw);
    fr.push_back(std::move(o));
  }
  body["exception"] = boost::json::object{{"type", field("type")},
                                           {"value", field("value")},
                                           {"mechanism", field("mechanism")},
                                           {"thread_id", integer("thread")},
                                           {"frames", std::move(fr)}};
  body["contexts"] = boost::json::object{
      {"os", boost::json::object{{"name", field("os_name")},
                                 {"release", field("os_release")},
                                 {"version", field("os_version")},
                                 {"machine", field("machine")}}},
      {"process", boost::json::object{{"pid", integer("pid")}, {"exe", field("exe")}}},
      {"device", boost::json::object{{"cpus", integer("cpus")}, {"memory_bytes", integer("memory_bytes")}}}};
  return json::to_text(body);
}

// The folder is made first, since the handlers do not create it. Handlers belong to the process,
// so a second reporter keeps the first one's settings for writing reports and uses its own only
// for sending.
std::unique_ptr<Reporter> Reporter::start(Settings settings) {
  std::error_code ec;
  fs::create_directories(settings.folder, ec);
  std::unique_ptr<Reporter> r(new Reporter(std::move(settings)));
  static std::once_flag handlers_once;
  std::call_once(handlers_once, [&] { install_handlers(r->settings_); });
  // The raw pointer stays valid when the unique_ptr moves to the caller, and the destructor joins
  // the thread before the object goes.
  r->sender_ = std::thread([raw = r.get()] { raw->send_pending(); });
  return r;
}

Reporter::Reporter(Settings settings) : settings_(std::move(settings)) {}

Reporter::~Reporter() {
  // Set before the join: it ends the loop between reports and aborts a running transfer. Reports
  // not yet sent stay on disk.
  stop_ = true;
  if (sender_.joinable()) sender_.join();
}

// True when the sending pass has ended within the timeout, whether or not anything was sent.
bool Reporter::wait_idle(std::chrono::milliseconds timeout) {
  std::unique_lock l(mutex_);
  return cv_.wait_for(l, timeout, [&] { return idle_; });
}

void Reporter::send_pending() {
  // Every return path calls this; otherwise wait_idle would run to its timeout.
  auto done = [&] {
    std::lock_guard l(mutex_);
    idle_ = true;
    cv_.notify_all();
  };
  std::vector<fs::directory_entry> reports;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(settings_.folder, ec))
    if (e.path().extension() == kReportSuffix && e.is_regular_file()) reports.push_back(e);
  // Newest first; only the most recent few are kept.
  std::sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) {
    std::error_code e1, e2;
    return a.last_write_time(e1) > b.last_write_time(e2);
  });
  // The list is sorted newest first, so the back is the oldest report.
  while (reports.size() > kMaxPendingReports) {
    fs::remove(reports.back().path(), ec);
    reports.pop_back();
  }
  auto endpoint = parse_dsn(settings_.dsn);
  // Without a usable endpoint the reports stay in the folder, up to the limit applied above.
  if (!endpoint || reports.empty()) return done();
  // The global setup runs once per process, even if several reporters send at the same time.
  std::call_once(g_curl_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto logger = log::get("korvel::main");
  for (const auto& r : reports) {
    if (stop_) break;
    std::ifstream in(r.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto body = report_to_json(text.str());
    if (!body) {
      fs::remove(r.path(), ec); // not a report of ours
      continue;
    }
    // A failed send keeps the file for a later start, and the loop still tries the remaining
    // reports.
    if (send_one(*endpoint, *body)) {
      fs::remove(r.path(), ec);
      logger->info("[crash] sent crash report {}", r.path().stem().string());
    }
  }
  done();
}

// True means the file is finished with and may be deleted, which includes an answer that a retry
// would not change.
bool Reporter::send_one(const Endpoint& endpoint, const std::string& body) {
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, ("X-Crash-Report-Key: " + endpoint.public_key).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, endpoint.url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // curl keeps only the pointer, so `body` must live until the transfer ends. The size is given
  // separately so that curl does not measure it with strlen.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "korvel-crash-reporter/1.0.2");
  // Keeps curl from using signals for its timeouts, which does not suit a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, send_callback_sink);
  // The progress callback runs only while this option is 0; without it stop_ would go unnoticed
  // during a transfer.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress_callback);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stop_);
  CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // The list must outlive the transfer, because curl does not copy it.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    // The description of the failure only: the address is not part of the message.
    log::get("korvel::main")->warn("[crash] could not send a crash report: {}", curl_easy_strerror(rc));
    return false;
  }
  if (status >= 200 && status < 300) return true;
  // A 400 would be refused again next time, so the report is given up. 408 and 429 ask for a later
  // try and 5xx is the server's trouble, so those keep the file.
  const bool permanent = status >= 400 && status < 500 && status != 408 && status != 429;
  log::get("korvel::main")->warn("[crash] the crash-report endpoint answered HTTP {}", status);
  return permanent;
}

// Does not end the process, but it uses up the single report: a crash that follows is no longer
// recorded.
void report_fatal(std::string_view message) { write_report("panic", "panic", message); }

} // namespace korvel::main::crash
