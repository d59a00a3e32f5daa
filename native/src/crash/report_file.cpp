// Reading a report file back into the JSON body the endpoint takes.
#include "crash/report_file.hpp"

#include "core/json.hpp"
#include "crash/elf_symbols.hpp"
#include "crash/report_text.hpp"

#include <boost/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace korvel::crash {
namespace {

// The parts of one trace line as text; an empty string means the line did not have that part.
struct Frame {
  std::string module, function, offset, address, raw;
};

// Parses a backtrace_symbols line: "module(symbol+0xoff) [0xaddr]" (the space
// before the address is optional).
Frame parse_frame(std::string_view line) {
  // For "/opt/app(main+0x1b) [0x5501]" this gives module "/opt/app", function "main", offset
  // "0x1b" and address "0x5501". The address is cut off first because the next step expects the
  // line to end in ')'.
  Frame f;
  f.raw = std::string(line);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  auto lb = line.rfind('[');
  if (lb != std::string_view::npos && !line.empty() && line.back() == ']') {
    f.address = std::string(line.substr(lb + 1, line.size() - lb - 2));
    line = line.substr(0, lb);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  }
  auto open = line.find('(');
  if (open != std::string_view::npos && !line.empty() && line.back() == ')') {
    f.module = std::string(line.substr(0, open));
    std::string_view inside = line.substr(open + 1, line.size() - open - 2);
    auto plus = inside.rfind('+');
    // Without a plus, all of the inside is the symbol. For "(+0x1139)" the symbol is empty, so
    // function stays empty and report_to_json looks it up by offset.
    std::string_view sym = plus == std::string_view::npos ? inside : inside.substr(0, plus);
    if (plus != std::string_view::npos) f.offset = std::string(inside.substr(plus + 1));
    if (!sym.empty()) f.function = demangle(std::string(sym).c_str());
  } else {
    // A line of another shape is kept whole as the module, so no frame is dropped.
    f.module = std::string(line);
  }
  return f;
}

} // namespace

// Works in two passes: the lines are first sorted into named fields and frames, then the JSON is
// built from them, with null for fields that are missing.
std::optional<std::string> report_to_json(std::string_view text) {
  if (text.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  // std::less<> lets find() take a string_view without building a string.
  std::map<std::string, std::string, std::less<>> fields;
  std::vector<Frame> frames;
  std::istringstream in{std::string(text.substr(kMagic.size()))};
  std::string line;
  bool in_frames = false;
  while (std::getline(in, line)) {
    // Nothing ends the frames section, so every field has to come before it.
    if (in_frames) {
      if (!line.empty()) frames.push_back(parse_frame(line));
      continue;
    }
    if (line == "frames:") {
      in_frames = true;
      continue;
    }
    // Splits at the first separator, so a value may hold more of them: "value: open: denied"
    // stores "open: denied" under "value". A line without one is skipped, and a repeated key keeps
    // its last value.
    auto colon = line.find(": ");
    if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
  }
  auto field = [&](std::string_view k) -> boost::json::value {
    auto it = fields.find(k);
    if (it == fields.end()) return nullptr;
    return boost::json::value(redact(it->second));
  };
  auto number = [&](std::string_view k) -> boost::json::value {
    auto it = fields.find(k);
    if (it == fields.end()) return nullptr;
    char* end = nullptr;
    double d = std::strtod(it->second.c_str(), &end);
    // No digits were read, so the answer is null rather than a misleading 0.
    if (end == it->second.c_str()) return nullptr;
    return d;
  };
  auto integer = [&](std::string_view k) -> boost::json::value {
    auto it = fields.find(k);
    if (it == fields.end()) return nullptr;
    // Unlike number(), text without digits gives 0 here; only a missing field gives null.
    return static_cast<std::int64_t>(std::strtoll(it->second.c_str(), nullptr, 10));
  };
  // The id is the one field a report cannot do without.
  if (!fields.count("event_id")) return std::nullopt;

  boost::json::object body;
  body["event_id"] = field("event_id");
  body["timestamp"] = integer("timestamp");
  body["platform"] = "native";
  body["level"] = field("level");
  body["release"] = field("release");
  body["environment"] = field("environment");
  body["sample_rates"] =
      boost::json::object{{"error", number("sample_rate")}, {"traces", number("traces_sample_rate")}};
  // Shared by all frames, so each module's symbols are loaded at most once per report.
  ElfSymbolizer symbolizer;
  // Stays 0 without a timestamp, which switches off the symbolizer's check for changed modules.
  const long long written_at = fields.count("timestamp") ? std::atoll(fields["timestamp"].c_str()) : 0;
  boost::json::array fr;
  for (auto& f : frames) {
    // Only nameless frames with both a module and an offset are looked up. Base 16 accepts the
    // "0x" prefix: "0x1139" becomes 4409. A failed lookup leaves the function null in the JSON.
    if (f.function.empty() && !f.offset.empty() && !f.module.empty()) {
      if (auto n = symbolizer.name(f.module, std::strtoull(f.offset.c_str(), nullptr, 16), written_at)) f.function = *n;
    }
    boost::json::object o;
    // Redacted only now, because the lookup above needs the real path to open the file.
    o["module"] = redact(f.module);
    o["function"] = f.function.empty() ? boost::json::value(nullptr) : boost::json::value(redact(f.function));
    o["offset"] = f.offset.empty() ? boost::json::value(nullptr) : boost::json::value(f.offset);
    o["address"] = f.address.empty() ? boost::json::value(nullptr) : boost::json::value(f.address);
    o["raw"] = redact(f.raw);
    fr.push_back(std::move(o));
  }
  body["exception"] = boost::json::object{{"type", field("type")},
                                          {"value", field("value")},
                                          {"mechanism", field("mechanism")},
                                          {"thread_id", integer("thread")},
                                          {"frames", std::move(fr)}};
  body["contexts"] = boost::json::object{
      {"os", boost::json::object{{"name", field("os_name")},
                                 {"release", field("os_release")},
                                 {"version", field("os_version")},
                                 {"machine", field("machine")}}},
      {"process", boost::json::object{{"pid", integer("pid")}, {"exe", field("exe")}}},
      {"device", boost::json::object{{"cpus", integer("cpus")}, {"memory_bytes", integer("memory_bytes")}}}};
  return json::to_text(body);
}

} // namespace korvel::crash
