/*
 * Gives the core ports that work without a desktop: events become JSON lines on stdout, folder
 * picks come from a queue, and notifications fail with an error.
 */
#include "headless_ports.hpp"

#include "core/error.hpp"
#include "core/json.hpp"

#include <cstdio>

namespace korvel::headless {

void LineWriter::write_line(const std::string& line) {
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // A piped stdout is normally block buffered, so without the flush a driver could wait for a line
  // still held here.
  std::fflush(stdout);
}

void LineWriter::write_line_parts(std::initializer_list<std::string_view> parts) {
  std::lock_guard lock(mutex_);
  for (std::string_view part : parts) std::fwrite(part.data(), 1, part.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void StdoutEvents::emit(std::string_view event, std::string payload_json) {
  std::string line = "{\"event\":";
  json::append_string(line, event);
  line += ",\"payload\":";
  // Inserted unescaped, so the payload must already be JSON without line breaks: event `tick` with
  // `{}` gives `{"event":"tick","payload":{}}`.
  line += payload_json;
  line += '}';
  out_->write_line(line);
}

void ScriptedPicker::push_answer(std::optional<std::string> answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::optional<std::string> ScriptedPicker::pick_folder(const std::string&, const std::optional<std::string>&) {
  std::lock_guard lock(mutex_);
  // An empty queue answers at once instead of waiting, and looks the same as a queued cancel.
  if (answers_.empty()) return std::nullopt;
  auto a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

void NoNotifier::show(int, const std::string&, const std::string&) {
  throw Error("notifications are not available without a desktop session");
}

} // namespace korvel::headless
