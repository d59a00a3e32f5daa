#include "core/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace korvel {

std::string os_error_text(int code) {
  char buf[256];
  const char* text = strerror_r(code, buf, sizeof buf); // GNU variant: may return a static text
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

OsError::OsError(int code) : Error(os_error_text(code)), code_(code) {}

void throw_os_error(int code) { throw OsError(code); }
void throw_errno() { throw OsError(errno); }

} // namespace korvel
