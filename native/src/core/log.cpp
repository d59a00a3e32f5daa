#include "core/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

namespace korvel::log {
namespace {

// Every logger holds this one sink, which passes records to whatever sink is
// installed. Swapping the inner sink (once) is then safe while other threads log.
class RouterSink final : public spdlog::sinks::sink {
public:
  RouterSink() : fallback_(std::make_shared<spdlog::sinks::stderr_color_sink_mt>()) {}
  void log(const spdlog::details::log_msg& msg) override { current()->log(msg); }
  void flush() override { current()->flush(); }
  void set_pattern(const std::string&) override {}
  void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

  bool install(std::shared_ptr<spdlog::sinks::sink> s) {
    if (claimed_.exchange(true)) return false;
    installed_ = std::move(s); // kept for the rest of the process
    inner_.store(installed_.get(), std::memory_order_release);
    return true;
  }

private:
  spdlog::sinks::sink* current() {
    auto* s = inner_.load(std::memory_order_acquire);
    return s ? s : fallback_.get();
  }
  std::shared_ptr<spdlog::sinks::sink> fallback_;
  std::shared_ptr<spdlog::sinks::sink> installed_;
  std::atomic<spdlog::sinks::sink*> inner_{nullptr};
  std::atomic<bool> claimed_{false};
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> loggers;
  std::shared_ptr<RouterSink> router = std::make_shared<RouterSink>();
  std::atomic<spdlog::level::level_enum> level{spdlog::level::info};
};

// Never destroyed: threads may still log while static objects are torn down.
Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

} // namespace

std::shared_ptr<spdlog::logger> get(std::string_view target) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto key = std::string(target);
  if (auto it = r.loggers.find(key); it != r.loggers.end()) return it->second;
  auto logger = std::make_shared<spdlog::logger>(key, r.router);
  logger->set_level(r.level.load());
  r.loggers.emplace(key, logger);
  return logger;
}

bool install(std::shared_ptr<spdlog::sinks::sink> sink, spdlog::level::level_enum max_level) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (!r.router->install(std::move(sink))) return false;
  r.level.store(max_level);
  for (auto& [name, logger] : r.loggers) logger->set_level(max_level);
  return true;
}

spdlog::level::level_enum max_level() { return registry().level.load(); }

} // namespace korvel::log
