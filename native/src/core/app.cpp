/*
 * Passes events to the events port as JSON text, dropping them without one, and shuts the runtime
 * down on destruction.
 */
#include "core/app.hpp"

#include "core/json.hpp"

namespace korvel {

App::App(Ports ports, unsigned worker_threads) : ports_(std::move(ports)), runtime_(worker_threads) {}

App::~App() { runtime_.shutdown(); }

void App::emit(std::string_view event, const boost::json::value& payload) {
  if (ports_.events) ports_.events->emit(event, json::to_text(payload));
}

} // namespace korvel
