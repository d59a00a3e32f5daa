/*
 * Routes each command call by name to a coroutine handler and turns its outcome into one
 * CommandAnswer. Dispatcher::dispatch picks the add-on or built-in table by name prefix, wraps the
 * call's respond function in a shared Responder, and spawns run_command. That coroutine builds a
 * CommandContext, through which the handler reads its arguments, and converts a result or
 * exception into the answer. Handlers need to be installed before the calls that use them are
 * dispatched, because dispatch copies the handler it finds at that moment.
 */
#include "main/dispatcher.hpp"

#include "core/json.hpp"
#include "core/log.hpp"

#include <fmt/format.h>

#include <atomic>
#include <memory>

namespace korvel::main {
namespace {

const char* kind_name(const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::null: return "null";
    case bj::kind::bool_: return "a boolean";
    case bj::kind::int64:
    case bj::kind::uint64:
    case bj::kind::double_: return "a number";
    case bj::kind::string: return "a string";
    case bj::kind::array: return "an array";
    case bj::kind::object: return "an object";
  }
  return "a value";
}

} // namespace

const bj::value* CommandContext::lookup(std::string_view key) {
  // A bytes payload fails here even for the optional getters, since raw bytes have no keys to look
  // up.
  if (std::holds_alternative<RawBytes>(payload_))
    throw Error(fmt::format("command {} expected a value for key {} but the call used a bytes payload", command_, key));
  const auto& v = std::get<bj::value>(payload_);
  // A payload that isn't an object counts as having no keys: required getters then report the key
  // missing, and optional ones return nullopt.
  if (!v.is_object()) return nullptr;
  return v.get_object().if_contains(key);
}

std::string CommandContext::state_missing_text(std::string_view param) const {
  return fmt::format("state not managed for parameter {} of command {}", param, command_);
}

std::string CommandContext::str(std::string_view key) { return std::string(str_view(key)); }

std::string_view CommandContext::str_view(std::string_view key) {
  const bj::value* v = lookup(key);
  if (!v) throw Error(fmt::format("command {} missing required key {}", command_, key));
  if (!v->is_string())
    throw Error(
        fmt::format("invalid argument {} of command {}: expected a string, found {}", key, command_, kind_name(*v)));
  // The view points into payload_, so it must not outlive this context; str() copies it for
  // callers that keep the text.
  return v->get_string();
}

std::optional<std::string> CommandContext::opt_str(std::string_view key) {
  const bj::value* v = lookup(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string())
    throw Error(
        fmt::format("invalid argument {} of command {}: expected a string, found {}", key, command_, kind_name(*v)));
  return std::string(v->get_string());
}

std::optional<int64_t> CommandContext::opt_int(std::string_view key) {
  const bj::value* v = lookup(key);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  // An unsigned value is accepted only if it fits: 9223372036854775807 converts, while
  // 9223372036854775808 falls through to the error. Doubles are rejected too, even whole ones such
  // as 3.0.
  if (v->is_uint64() && v->get_uint64() <= uint64_t(INT64_MAX)) return int64_t(v->get_uint64());
  throw Error(
      fmt::format("invalid argument {} of command {}: expected an integer, found {}", key, command_, kind_name(*v)));
}

std::vector<std::string> CommandContext::str_array(std::string_view key) {
  const bj::value* v = lookup(key);
  if (!v) throw Error(fmt::format("command {} missing required key {}", command_, key));
  if (!v->is_array())
    throw Error(fmt::format("invalid argument {} of command {}: expected an array of strings, found {}", key, command_,
                            kind_name(*v)));
  std::vector<std::string> out;
  out.reserve(v->get_array().size());
  for (const auto& e : v->get_array()) {
    // One wrong element rejects the whole array, so a handler never sees a partial list; an empty
    // array is valid.
    if (!e.is_string())
      throw Error(fmt::format("invalid argument {} of command {}: expected an array of strings, found {} in it", key,
                              command_, kind_name(e)));
    out.emplace_back(e.get_string());
  }
  return out;
}

Dispatcher::Dispatcher() {
  for (auto name : kCommandNames) {
    // Seeding a placeholder for each name lets dispatch find it and set() recognise it before a
    // real handler is installed.
    handlers_.emplace(std::string(name), [n = std::string(name)](CommandContext&) -> boost::asio::awaitable<bj::value> {
      throw Error("not implemented: " + n);
      // Never reached, but it makes the lambda a coroutine, so the throw happens when run_command
      // awaits it.
      co_return nullptr;
    });
  }
}

void Dispatcher::set(std::string_view name, Handler handler) {
  auto it = handlers_.find(std::string(name));
  // Only seeded names can be replaced, so a misspelt name fails at installation instead of adding
  // a new command.
  if (it == handlers_.end()) throw std::logic_error("not a command: " + std::string(name));
  it->second = std::move(handler);
}

void Dispatcher::set_addon(std::string_view key, Handler handler) {
  if (!key.starts_with(kAddonPrefix)) throw std::logic_error("not an add-on command: " + std::string(key));
  // Unlike set(), this accepts new keys; installing the same key again replaces the earlier
  // handler.
  addons_[std::string(key)] = std::move(handler);
}

std::string Dispatcher::not_allowed_text(std::string_view key, std::string_view window) {
  return fmt::format("{} not allowed on window \"{}\": the window's capabilities do not grant it", key, window);
}

std::string answer_text(const std::string& id_json, bool ok, const std::string& body) {
  // The id and a successful body are inserted as they are, so both must already be valid JSON: id
  // 7 with body null gives {"id":7,"ok":true,"value":null}.
  std::string out = "{\"id\":" + id_json;
  if (ok) {
    out += ",\"ok\":true,\"value\":" + body + "}";
  } else {
    out += ",\"ok\":false,\"error\":";
    json::append_string(out, body);
    out += "}";
  }
  return out;
}

std::string Dispatcher::command_not_found_text(std::string_view name) {
  return fmt::format("command {} not found", name);
}

namespace {

// Answers its call exactly once: the first answer wins, and a task that is dropped
// before it answered (the runtime shutting down) still answers with an error.
class Responder {
public:
  explicit Responder(std::function<void(CommandAnswer)> fn) : fn_(std::move(fn)) {}
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder() { answer({false, "internal error: the command ended without an answer"}); }

  void answer(CommandAnswer a) {
    // The exchange lets one caller through even when threads race. The flag is set before
    // delivery, so a delivery that throws is not retried.
    if (answered_.exchange(true)) return;
    // Nothing may escape, because the destructor also calls this and an exception leaving it would
    // terminate the process.
    try {
      fn_(std::move(a));
    } catch (const std::exception& e) {
      log::get("korvel::main")->error("[dispatch] could not deliver an answer: {}", e.what());
    } catch (...) {}
  }

private:
  std::function<void(CommandAnswer)> fn_;
  std::atomic<bool> answered_{false};
};

// Parameters are taken by value so the coroutine frame owns them; references to dispatch's locals
// would dangle once it returns. The handler copy also keeps a lambda's captures alive while it is
// suspended.
boost::asio::awaitable<void> run_command(App& app, Handler handler, std::string name,
                                         std::variant<bj::value, RawBytes> payload,
                                         std::shared_ptr<Responder> responder) {
  CommandAnswer answer;
  try {
    CommandContext ctx(app, name, std::move(payload));
    bj::value result = co_await handler(ctx);
    // Serialising inside the try means a failure here also becomes an error answer. An Error's
    // text reaches the caller unchanged, while other exceptions are logged and marked as internal.
    answer = {true, json::to_text(result)};
  } catch (const Error& e) { answer = {false, e.what()}; } catch (const std::exception& e) {
    log::get("korvel::main")->error("[dispatch] command {} failed unexpectedly: {}", name, e.what());
    answer = {false, std::string("internal error: ") + e.what()};
  } catch (...) {
    log::get("korvel::main")->error("[dispatch] command {} failed with an unknown exception", name);
    answer = {false, "internal error: unknown failure"};
  }
  responder->answer(std::move(answer));
}

} // namespace

bool Dispatcher::dispatch(App& app, CommandCall call) {
  const bool addon = std::string_view(call.name).starts_with(kAddonPrefix);
  // Grants are checked before the lookup, so an ungranted caller gets the same refusal whether or
  // not the add-on command is installed.
  if (addon && !(grants_ && grants_(call.name, call.window, call.local))) {
    log::get("korvel::main")->warn("[dispatch] refused {} from window {}", call.name, call.window);
    call.respond({false, not_allowed_text(call.name, call.window)});
    return true;
  }
  auto& table = addon ? addons_ : handlers_;
  auto it = table.find(call.name);
  if (it == table.end()) return false;
  log::get("korvel::main")->debug("[dispatch] {}", call.name);
  auto responder = std::make_shared<Responder>(std::move(call.respond));
  try {
    app.runtime().spawn(run_command(app, it->second, call.name, std::move(call.payload), responder),
                        "command " + call.name);
  } catch (const std::exception& e) { responder->answer({false, std::string("internal error: ") + e.what()}); }
  return true;
}

} // namespace korvel::main
