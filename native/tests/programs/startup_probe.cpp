// A child program for start-up and crash-reporting tests: runs the real start-up
// steps 1 and 2, then fails in the way its argument names.
//   startup_probe segv | uncaught | thread-uncaught | fatal | context-fail | context-stack
#include "core/log.hpp"
#include "main/startup.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Sends the secret-looking values the crash report must never carry.
const char* kLeakyMessage =
    "GET https://sync.example/sync/7/raw?path=a.png&token=SECRET-QUERY-TOKEN failed; "
    "Authorization: Token SECRET-HEADER-TOKEN";

[[gnu::noinline]] void crash_by_segv(int depth) {
  if (depth > 0) return crash_by_segv(depth - 1);
  volatile uintptr_t where = static_cast<uintptr_t>(depth + 16); // an unmapped page
  *reinterpret_cast<volatile int*>(where) = 1;
}

} // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  auto reporter = korvel::main::start_process();
  korvel::log::get("korvel")->info("probe started: {}", mode);
  if (mode == "segv") crash_by_segv(3);
  if (mode == "uncaught") throw std::runtime_error(kLeakyMessage);
  if (mode == "thread-uncaught") {
    std::thread([] { throw std::logic_error(kLeakyMessage); }).join();
  }
  if (mode == "fatal") korvel::main::fatal(kLeakyMessage);
  if (mode == "context-fail")
    korvel::main::run_on_context_thread([] { throw std::runtime_error("bad configuration entry"); });
  if (mode == "context-stack") {
    size_t size = korvel::main::build_on_context_thread([] {
      pthread_attr_t attr;
      size_t s = 0;
      pthread_getattr_np(pthread_self(), &attr);
      pthread_attr_getstacksize(&attr, &s);
      pthread_attr_destroy(&attr);
      return s;
    });
    std::printf("stack %zu\n", size);
    return 0;
  }
  if (mode == "send") {
    // Stands for a later start: only the sender's work matters.
    std::printf("idle %d\n", reporter->wait_idle(std::chrono::seconds(20)) ? 1 : 0);
    return 0;
  }
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
