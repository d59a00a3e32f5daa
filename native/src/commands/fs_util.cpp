/*
 * Wraps system calls so that failures come back as values, with a text form for messages.
 */
#include "commands/fs_util.hpp"

#include "core/os_error.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace korvel::commands {

std::string os_text(const std::error_code& ec) { return korvel::os_error_text(ec.value()); }
std::string os_text(int err) { return korvel::os_error_text(err); }

bool exists_following_links(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::error_code create_folders(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return ec;
}

// "/a" and "/a/" both give "/a/b" for "b"; an empty base adds no slash, keeping the name relative.
std::string join_path(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

} // namespace korvel::commands
