#pragma once
// Small file-system steps the commands share, with the operating system's error text
// as the message of a failure.
#include <string>
#include <system_error>

namespace korvel::commands {

// The display text of an operating-system error.
std::string os_text(const std::error_code& ec);
std::string os_text(int err);

// True when something exists at `path` (its metadata can be read, links followed).
bool exists_following_links(const std::string& path);

// Creates `path` and every missing parent (mode 0777 less the umask); an existing
// folder is no failure. Answers the error, or a zero code.
std::error_code create_folders(const std::string& path);

// `base` and `name` joined with exactly one "/".
std::string join_path(const std::string& base, const std::string& name);

} // namespace korvel::commands
