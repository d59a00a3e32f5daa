#pragma once
// Content hashes: SHA-256 of a file's whole content as 64 lower-case hex digits.
// Only regular files are hashed; the file is opened with O_NONBLOCK so that a FIFO or
// a device in a mirror folder can never hang the calling task.
// These calls block while reading: call them from the blocking pool (Runtime::
// run_blocking) when the file may be large.
#include <filesystem>
#include <string>

namespace korvel::mirror {
namespace fs = std::filesystem;

// Hash of everything readable from `fd`, through one 64 KiB buffer. Throws OsError.
std::string hash_fd(int fd);

// Hash of the regular file `abs` below the mirror root `root`, no link followed
// (mirror/beneath.hpp). Throws OsError (e.g. "Is a directory (os error 21)") or
// LinkRefused.
std::string hash_file(const fs::path& root, const fs::path& abs);

// Hash of the regular file at `path`; a link in the last component is not followed.
std::string hash_file(const fs::path& path);

} // namespace korvel::mirror
