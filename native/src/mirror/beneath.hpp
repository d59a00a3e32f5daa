#pragma once
// File access below a mirror root that never follows a symbolic link.
//
// safe_join (mirror/paths.hpp) only checks text. A link planted inside a mirror folder
// (by an unpacked archive, say) would otherwise send cloud writes and deletes outside
// it, or let a secret file be read and pushed to the cloud. Every reader, writer,
// hasher and deleter of mirror files therefore resolves its path here: with
// openat2(RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS) where the kernel has it, else one
// component at a time with openat(O_NOFOLLOW). A link met on the way is refused with
// link_refused_text(); it is treated like a name that is not allowed.
//
// The root itself (the user's chosen folder) is trusted: links on the way to it are
// followed. `abs` arguments are paths as safe_join(root, rel) builds them: `root`
// followed by plain names.
#include "core/os_error.hpp"

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::mirror {
namespace fs = std::filesystem;

// Owns one file descriptor.
class UniqueFd {
public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

private:
  int fd_ = -1;
};

// The refusal of a symbolic link below a mirror root; `rel` the path below the root.
std::string link_refused_text(std::string_view rel);

// Thrown for a symbolic link met below the root (message: link_refused_text).
class LinkRefused : public Error {
public:
  explicit LinkRefused(std::string_view rel) : Error(link_refused_text(rel)) {}
};

// The plain names of `abs` below `root`. Throws korvel::Error when `abs` is not root
// followed by plain names (never the case for a safe_join result).
std::vector<std::string> components_below(const fs::path& root, const fs::path& abs);

// Opens the mirror root folder (O_PATH). With `create`, a missing root is made first
// together with its parents (mode 0777, less the umask).
UniqueFd open_root(const fs::path& root, bool create = false);

// Opens the entry named by `names` below `dir_fd` with open(2) `flags` (O_NOFOLLOW and
// O_CLOEXEC are always added; `mode` applies with O_CREAT). An empty `names` opens
// the folder itself. Throws LinkRefused or OsError.
UniqueFd open_beneath(int dir_fd, const std::vector<std::string>& names, int flags, mode_t mode = 0);
UniqueFd open_beneath(const fs::path& root, const fs::path& abs, int flags, mode_t mode = 0);

// The folder holding the last name of `names`, opened (O_PATH | O_DIRECTORY) below
// `dir_fd`, and that last name. With `create`, missing folders are made on the way
// (mode 0777, less the umask). `names` must not be empty.
struct ParentDir {
  UniqueFd fd;
  std::string name;
};
ParentDir open_parent_beneath(int dir_fd, const std::vector<std::string>& names, bool create);
ParentDir open_parent_beneath(const fs::path& root, const fs::path& abs, bool create);

// Creates the folder `abs` and every missing folder between it and `root` (and the
// root itself), none of them through a link. An existing folder is no failure.
void create_dirs_beneath(const fs::path& root, const fs::path& abs);

// Metadata of the entry itself (a link is reported as a link, not followed); none when
// nothing is there. A link on the way to it throws LinkRefused.
std::optional<struct stat> lstat_beneath(const fs::path& root, const fs::path& abs);

// Opens a regular file for reading. O_NONBLOCK keeps a FIFO or device from hanging
// the caller; anything but a regular file is refused (a folder with "Is a directory").
UniqueFd open_regular_file(int dir_fd, const std::vector<std::string>& names);
UniqueFd open_regular_file(const fs::path& root, const fs::path& abs);
// The same for a path without a root (only the last component is kept from links).
UniqueFd open_regular_file(const fs::path& path);

// Reads an open file to its end. Throws OsError.
std::string read_all(int fd);

// Removes the file `abs` (never a folder, never through a link, never the link a name
// may hold). False when nothing was there. Throws OsError / LinkRefused otherwise.
bool remove_file_beneath(const fs::path& root, const fs::path& abs);

namespace testing {
// Forces the component-by-component walk even where openat2 works, so that both ways
// of resolving can be tested on one machine.
void force_component_walk(bool on);
} // namespace testing

} // namespace korvel::mirror
