#pragma once
// A report file as the endpoint takes it.
#include <optional>
#include <string>
#include <string_view>

namespace korvel::crash {

// The JSON body sent for a report file's text (already redacted); nullopt for a file
// that is not a report.
std::optional<std::string> report_to_json(std::string_view report_text);

} // namespace korvel::crash
