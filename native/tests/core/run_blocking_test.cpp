// Runtime::run_blocking hands jobs that own resources to the blocking pool and back:
// what the job holds is destroyed exactly once (the sanitizer build checks it), its
// result or exception reaches the awaiting task, and void jobs work too. Jobs are
// named objects: with GCC 12 a temporary lambda with captures written inside a
// co_await expression is destroyed twice at the call site, whatever the callee does.
#include "core/runtime.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {
namespace asio = boost::asio;

template <class T>
T run_task(korvel::Runtime& rt, asio::awaitable<T> (*body)(korvel::Runtime&)) {
  std::promise<T> result;
  auto task = [](korvel::Runtime& rt, std::promise<T>& result, auto body) -> asio::awaitable<void> {
    try {
      T v = co_await body(rt);
      result.set_value(std::move(v));
    } catch (...) { result.set_exception(std::current_exception()); }
  };
  rt.spawn(task(rt, result, body), "test");
  return result.get_future().get();
}

TEST(RunBlocking, JobWithOwningCapturesAnswersItsResult) {
  korvel::Runtime rt(2);
  auto got =
      run_task<std::optional<std::string>>(rt, [](korvel::Runtime& rt) -> asio::awaitable<std::optional<std::string>> {
        std::optional<std::string> held = std::string(100, 'x'); // heap-allocated, owned by the job
        auto counter = std::make_shared<int>(0);
        auto job = [held, counter] {
          ++*counter;
          return held;
        };
        std::optional<std::string> r = co_await rt.run_blocking(std::move(job));
        co_return r;
      });
  EXPECT_EQ(got, std::string(100, 'x'));
}

TEST(RunBlocking, VoidJobAndException) {
  korvel::Runtime rt(2);
  auto got = run_task<int>(rt, [](korvel::Runtime& rt) -> asio::awaitable<int> {
    std::string s(64, 'y');
    auto measure = [s] { return static_cast<int>(s.size()); };
    int n = co_await rt.run_blocking(std::move(measure));
    auto flag = std::make_shared<int>(0);
    auto set_flag = [flag] { *flag = 7; };
    co_await rt.run_blocking(std::move(set_flag));
    auto fail = [s]() -> int { throw std::runtime_error("boom " + s.substr(0, 2)); };
    std::string what;
    try {
      co_await rt.run_blocking(std::move(fail));
    } catch (const std::runtime_error& e) { what = e.what(); }
    if (what != "boom yy") co_return -1;
    co_return n + *flag;
  });
  EXPECT_EQ(got, 71);
}

} // namespace
