#pragma once
#include <stdexcept>
#include <string>

namespace korvel {

// The base of every exception the core throws itself (the message-for-the-caller
// `Error` and the module-specific failures), so one catch tells the core's own failures
// from those of the standard library and the libraries it uses.
class Exception : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A failure whose message is the exact human-readable text the caller (and, for
// commands, the web page) receives. Anything else thrown is an internal error.
class Error : public Exception {
public:
  explicit Error(std::string message) : Exception(std::move(message)) {}
};

} // namespace korvel
