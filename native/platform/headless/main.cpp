// korvel-headless: the whole native core without a window, driven by JSON lines.
//
// stdin, one object per line:
//   {"id": <any>, "cmd": "<command>", "args": {...}}
//   {"id": <any>, "control": "picker", "answer": "<absolute path>" | null}
// stdout, one object per line:
//   {"id": <same>, "ok": true, "value": <result>} | {"id": <same>, "ok": false, "error": "<text>"}
//   {"event": "<name>", "payload": <payload>}
// Calls run concurrently; on end of input every call in flight is answered, then exit 0.
// Log lines go to stderr only.
#include "headless_ports.hpp"

#include "core/json.hpp"
#include "core/log.hpp"
#include "main/app_context.hpp"
#include "main/command_table.hpp"
#include "main/startup.hpp"

#include <condition_variable>
#include <iostream>
#include <string>

namespace {
namespace bj = boost::json;
using namespace korvel;

struct InFlight {
  std::mutex mutex;
  std::condition_variable cv;
  size_t count = 0;
  void add() {
    std::lock_guard l(mutex);
    ++count;
  }
  void done() {
    {
      std::lock_guard l(mutex);
      --count;
    }
    cv.notify_all();
  }
  void wait_idle() {
    std::unique_lock l(mutex);
    cv.wait(l, [&] { return count == 0; });
  }
};

// A successful answer's value may hold a whole file: it is written in place rather
// than copied into a joined line.
void write_answer(headless::LineWriter& out, const std::string& id_json, const main::CommandAnswer& a) {
  if (a.ok) out.write_line_parts({"{\"id\":", id_json, ",\"ok\":true,\"value\":", a.text, "}"});
  else out.write_line(main::answer_text(id_json, false, a.text));
}

// Refuses a line that is not a request: answered (with the id when there is one)
// and logged, and the run goes on.
void refuse(headless::LineWriter& out, const std::string& id, const std::string& why) {
  log::get("korvel::headless")->warn("[headless] refused an input line: {}", why);
  out.write_line(main::answer_text(id, false, why));
}

} // namespace

int main() {
  std::ios::sync_with_stdio(false);
  auto crash_reporter = main::start_process();

  auto out = std::make_shared<headless::LineWriter>();
  InFlight inflight; // outlives the application: dropped calls still answer through it
  auto picker = std::make_shared<headless::ScriptedPicker>();
  Ports ports;
  ports.events = std::make_shared<headless::StdoutEvents>(out);
  ports.windows = std::make_shared<headless::NoWindows>();
  ports.notifier = std::make_shared<headless::NoNotifier>();
  ports.opener = make_linux_opener();
  ports.picker = picker;
  ports.folders = make_xdg_folders();

  App app(std::move(ports));
  main::register_initial_state(app);
  main::Dispatcher dispatcher;
  main::register_all_commands(dispatcher);
  main::app_context(); // built on its own 8 MiB thread, as the desktop program does
  try {
    main::run_setup_hook(app);
  } catch (const std::exception& e) { main::fatal(std::string("error while running Korvel: ") + e.what()); }

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    boost::system::error_code ec;
    bj::value msg = bj::parse(line, ec);
    if (ec || !msg.is_object()) {
      refuse(*out, "null", "invalid request line: expected a JSON object");
      continue;
    }
    auto& obj = msg.get_object();
    const bj::value* idv = obj.if_contains("id");
    std::string id = idv ? json::to_text(*idv) : "null";

    if (const bj::value* control = obj.if_contains("control")) {
      if (control->is_string() && control->get_string() == "picker") {
        const bj::value* a = obj.if_contains("answer");
        if (a && a->is_string()) picker->push_answer(std::string(a->get_string()));
        else picker->push_answer(std::nullopt);
        out->write_line(main::answer_text(id, true, "null"));
      } else {
        refuse(*out, id, "unknown control line");
      }
      continue;
    }

    const bj::value* cmd = obj.if_contains("cmd");
    if (!cmd || !cmd->is_string()) {
      refuse(*out, id, "invalid request line: missing \"cmd\"");
      continue;
    }
    main::CommandCall call;
    call.name = std::string(cmd->get_string());
    bj::value* args = obj.if_contains("args");
    call.payload = args ? std::move(*args) : bj::value(bj::object{}); // file contents: no copy
    inflight.add();
    call.respond = [out, &inflight, id](main::CommandAnswer a) {
      write_answer(*out, id, a);
      inflight.done();
    };
    std::string name = call.name;
    if (!dispatcher.dispatch(app, std::move(call))) {
      out->write_line(main::answer_text(id, false, main::Dispatcher::command_not_found_text(name)));
      inflight.done();
    }
  }
  inflight.wait_idle();
  return 0;
}
