#pragma once
#include <stdexcept>
#include <string>

namespace korvel {

// A failure whose message is the exact human-readable text the caller (and, for
// commands, the web page) receives. Anything else thrown is an internal error.
class Error : public std::runtime_error {
public:
  explicit Error(std::string message) : std::runtime_error(std::move(message)) {}
};

} // namespace korvel
