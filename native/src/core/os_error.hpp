#pragma once
#include "core/error.hpp"

#include <string>

namespace korvel {

// An operating-system failure. Its message is the error's display text, for example
// "No such file or directory (os error 2)"; `code()` is the errno value, so callers
// can tell "nothing there" (ENOENT) from real failures without parsing text.
class OsError : public Error {
public:
  explicit OsError(int code);
  OsError(int code, std::string message) : Error(std::move(message)), code_(code) {}
  int code() const { return code_; }

private:
  int code_;
};

// The display text of an errno value.
std::string os_error_text(int code);

// Throws OsError for `code` (errno when not given).
[[noreturn]] void throw_os_error(int code);
[[noreturn]] void throw_errno();

} // namespace korvel
