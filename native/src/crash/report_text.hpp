#pragma once
// The text of a crash report: its first line, values kept to one line, demangled
// names and the redaction of secrets, shared by the capture and the sender.
#include <string>
#include <string_view>

namespace korvel::crash {

// The first line of every report file; a file without it is no report of ours.
inline constexpr std::string_view kMagic = "korvel crash report\n";

// `s` with its line breaks written as "\n" and "\r", so it stays one field.
std::string one_line(std::string_view s);

// The readable form of a mangled name; the name itself when it is not one.
std::string demangle(const char* name);

// Replaces the values of "token=" query parameters and of Authorization headers or
// fields with "[redacted]".
std::string redact(std::string_view text);

} // namespace korvel::crash
