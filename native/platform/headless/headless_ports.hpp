#pragma once
// Ports of the headless backend: events and answers go to stdout as JSON lines, the
// folder picker answers what the driver's control lines scripted.
#include "core/ports.hpp"

#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::headless {

// Serialises whole lines onto stdout so answers and events never interleave.
class LineWriter {
public:
  void write_line(const std::string& line);
  // One line made of `parts`, written without joining them first (an answer may
  // carry a whole file).
  void write_line_parts(std::initializer_list<std::string_view> parts);

private:
  std::mutex mutex_;
};

class StdoutEvents : public EventSink {
public:
  explicit StdoutEvents(std::shared_ptr<LineWriter> out) : out_(std::move(out)) {}
  void emit(std::string_view event, std::string payload_json) override;

private:
  // Shared: the log forwarder keeps this sink for the rest of the process.
  std::shared_ptr<LineWriter> out_;
};

// Answers queued by {"control":"picker"} lines, first in first out; with nothing
// queued the picker reports a cancel.
class ScriptedPicker : public FolderPicker {
public:
  void push_answer(std::optional<std::string> answer);
  std::optional<std::string> pick_folder(const std::string& title,
                                         const std::optional<std::string>& start_dir) override;

private:
  std::mutex mutex_;
  std::deque<std::optional<std::string>> answers_;
};

// No windows exist headless.
class NoWindows : public WindowPort {
public:
  std::shared_ptr<Window> find(std::string_view) override { return nullptr; }
};

// Notifications cannot be shown headless; shows fail as they do without a server.
class NoNotifier : public Notifier {
public:
  void show(int, const std::string&, const std::string&) override;
  void on_tap(std::function<void(int)>) override {}
};

} // namespace korvel::headless
