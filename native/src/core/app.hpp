#pragma once
#include "core/ports.hpp"
#include "core/registry.hpp"
#include "core/runtime.hpp"

#include <boost/json/value.hpp>

namespace korvel {

// The application handle: the runtime, the registry of managed state and the ports
// of the backend that hosts the core. Shared by every command and task.
class App {
public:
  explicit App(Ports ports, unsigned worker_threads = 0);
  ~App();

  Runtime& runtime() { return runtime_; }
  ManagedState& state() { return state_; }
  const Ports& ports() const { return ports_; }

  // Sends an event with its payload to every listener of the application.
  void emit(std::string_view event, const boost::json::value& payload);

private:
  Ports ports_;
  ManagedState state_;
  Runtime runtime_;
};

} // namespace korvel
