#include "core/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace korvel::log {
namespace {
std::mutex g_mutex;
std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> g_loggers;
} // namespace

std::shared_ptr<spdlog::logger> get(std::string_view target) {
  std::lock_guard lock(g_mutex);
  auto key = std::string(target);
  if (auto it = g_loggers.find(key); it != g_loggers.end()) return it->second;
  static auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  auto logger = std::make_shared<spdlog::logger>(key, sink);
  logger->set_level(spdlog::level::info);
  g_loggers.emplace(key, logger);
  return logger;
}

} // namespace korvel::log
