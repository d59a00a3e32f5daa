/*
 * Turns paths below a mirror root into descriptors without following symbolic links. A path is
 * split into plain names, the root is opened, and the names are resolved from its descriptor,
 * either by a single openat2 call or by a walk that opens one folder after another. Two
 * process-wide flags select the way: one forces the walk, the other remembers that openat2 cannot
 * be used. The functions that stat or remove an entry hold its parent's descriptor and use the
 * last name relative to it, so a folder swapped on the path meanwhile does not redirect them.
 */
#include "mirror/beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace korvel::mirror {
namespace {

std::atomic<bool> g_force_walk{false};
// Set on the first sign that openat2 is unusable and not cleared again, so later calls go straight
// to the walk.
std::atomic<bool> g_openat2_missing{false};

std::string join_names(const std::vector<std::string>& names, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i) out += '/';
    out += names[i];
  }
  return out;
}

bool is_link_at(int dir_fd, const std::string& name) {
  struct stat st {};
  // A failed look counts as no link, so fail_at then reports the error it was given.
  return fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// After a failed openat of `name` below `dir_fd`: a link gives LinkRefused, anything
// else the operating system's error.
[[noreturn]] void fail_at(int err, int dir_fd, const std::string& name, const std::string& rel) {
  // Opening a link with O_NOFOLLOW gives ELOOP, but together with O_DIRECTORY it gives ENOTDIR,
  // the same as a plain file would. Only a look at the entry tells the two apart.
  if ((err == ELOOP || err == ENOTDIR || err == EMLINK) && is_link_at(dir_fd, name)) throw LinkRefused(rel);
  throw OsError(err);
}

// O_PATH | O_NOFOLLOW hands out the link itself instead of failing.
UniqueFd refuse_link_fd(UniqueFd fd, int flags, const std::string& rel) {
  // Without O_PATH the open has already failed on a link, so no second check is needed.
  if (!(flags & O_PATH)) return fd;
  struct stat st {};
  if (fstat(fd.get(), &st) == 0 && S_ISLNK(st.st_mode)) throw LinkRefused(rel);
  return fd;
}

// Opens the folder `name` below `dir_fd`, making it first when `create` is set.
UniqueFd step_into(int dir_fd, const std::string& name, bool create, const std::string& rel) {
  // EEXIST is accepted whatever holds the name, also when another process has just made the
  // folder; the openat below then fails on anything but a real folder.
  if (create && mkdirat(dir_fd, name.c_str(), 0777) != 0 && errno != EEXIST) throw OsError(errno);
  int fd = openat(dir_fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) fail_at(errno, dir_fd, name, rel);
  return UniqueFd(fd);
}

UniqueFd walk_open(int dir_fd, const std::vector<std::string>& names, int flags, mode_t mode) {
  const std::string rel = join_names(names, names.size());
  UniqueFd cur;
  int at = dir_fd;
  // For "a", "b", "f.txt" the loop opens a and b, and only f.txt gets the caller's flags. The new
  // folder is opened before the assignment to cur closes the former one, so the descriptor in use
  // stays valid. names must hold at least one name, which open_beneath ensures.
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    cur = step_into(at, names[i], false, rel);
    at = cur.get();
  }
  int fd = openat(at, names.back().c_str(), flags, mode);
  if (fd < 0) fail_at(errno, at, names.back(), rel);
  return refuse_link_fd(UniqueFd(fd), flags, rel);
}

} // namespace

void UniqueFd::reset(int fd) {
  // The result of close is dropped here. A caller that needs it takes the descriptor with
  // release() and closes it itself, as AtomicWriter::commit() does.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

std::string link_refused_text(std::string_view rel) {
  return "symbolic link refused: " + std::string(rel) + " (links inside a mirror folder are never followed)";
}

namespace testing {
void force_component_walk(bool on) { g_force_walk.store(on); }
} // namespace testing

// Works on the text alone, without touching the file system. Root "/m" and "/m/a/b.txt" give "a"
// and "b.txt", while "/m/../x" becomes "/x" and is refused.
std::vector<std::string> components_below(const fs::path& root, const fs::path& abs) {
  auto r = root.lexically_normal();
  auto a = abs.lexically_normal();
  auto ri = r.begin(), ai = a.begin();
  for (; ri != r.end(); ++ri, ++ai) {
    if (ri->empty() && std::next(ri) == r.end()) break; // root given with a trailing "/"
    if (ai == a.end() || *ri != *ai) throw Error("path is not inside the mirror folder: " + abs.string());
  }
  std::vector<std::string> names;
  for (; ai != a.end(); ++ai) {
    const std::string n = ai->string();
    // A trailing "/" yields an empty last component, so "/m/a/" gives just "a".
    if (n.empty()) continue;
    // Normalising keeps leading ".." in relative paths: root ".." with "../../x" still leaves ".."
    // here.
    if (n == "." || n == ".." || n == "/") throw Error("path is not inside the mirror folder: " + abs.string());
    names.push_back(n);
  }
  return names;
}

UniqueFd open_root(const fs::path& root, bool create) {
  if (create) {
    // The error_code form keeps a failure from surfacing as a filesystem_error, so callers see
    // OsError only.
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) throw OsError(ec.value());
  }
  int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw OsError(errno);
  return UniqueFd(fd);
}

UniqueFd open_beneath(int dir_fd, const std::vector<std::string>& names, int flags, mode_t mode) {
  flags |= O_NOFOLLOW | O_CLOEXEC;
  if (names.empty()) {
    // "." is the folder behind dir_fd itself, so the caller gets a descriptor of its own to close.
    int fd = openat(dir_fd, ".", flags & ~O_NOFOLLOW, mode);
    if (fd < 0) throw OsError(errno);
    return UniqueFd(fd);
  }
  if (!g_force_walk.load() && !g_openat2_missing.load()) {
    const std::string rel = join_names(names, names.size());
    struct open_how how {};
    how.flags = std::uint64_t(flags);
    // openat2 answers EINVAL to a mode without a creating flag. The test uses __O_TMPFILE because
    // O_TMPFILE contains the O_DIRECTORY bit and would match each plain folder open.
    how.mode = (flags & (O_CREAT | __O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = syscall(SYS_openat2, dir_fd, rel.c_str(), &how, sizeof how);
    if (fd >= 0) return refuse_link_fd(UniqueFd(int(fd)), flags, rel);
    const int err = errno;
    // ELOOP comes from the ban on links, EXDEV from a path that would leave dir_fd; both count as
    // a refusal.
    if (err == ELOOP || err == EXDEV) throw LinkRefused(rel);
    if (err == ENOSYS || err == EPERM || err == E2BIG) g_openat2_missing.store(true); // old kernel or sandbox
    // ENOTDIR may be a link where a folder was expected, EINVAL a flag this kernel's
    // openat2 does not take: the walk tells which.
    else if (err != EINVAL && err != ENOTDIR) throw OsError(err);
  }
  // Also reached after openat2 has failed with one of the errors let through above, so the same
  // call still gets its answer.
  return walk_open(dir_fd, names, flags, mode);
}

UniqueFd open_beneath(const fs::path& root, const fs::path& abs, int flags, mode_t mode) {
  auto names = components_below(root, abs);
  auto root_fd = open_root(root);
  return open_beneath(root_fd.get(), names, flags, mode);
}

ParentDir open_parent_beneath(int dir_fd, const std::vector<std::string>& names, bool create) {
  if (names.empty()) throw Error("empty path");
  ParentDir out;
  out.name = names.back();
  const std::vector<std::string> parents(names.begin(), names.end() - 1);
  try {
    // One open is enough when the folders exist, which saves a mkdirat for each of them.
    out.fd = open_beneath(dir_fd, parents, O_PATH | O_DIRECTORY);
    return out;
  } catch (const OsError& e) {
    // Only a missing folder leads on to making folders. LinkRefused is not an OsError and passes
    // this handler by.
    if (!create || e.code() != ENOENT) throw;
  }
  UniqueFd cur;
  int at = dir_fd;
  const std::string rel = join_names(names, names.size());
  // ENOENT does not say which folder is missing, so the walk begins again at dir_fd and passes
  // through those that exist.
  for (size_t i = 0; i < parents.size(); ++i) {
    cur = step_into(at, parents[i], true, rel);
    at = cur.get();
  }
  // cur is empty only when the entry lies directly in dir_fd. That descriptor belongs to the
  // caller, so the folder is opened anew rather than handed over.
  out.fd = cur ? std::move(cur) : open_beneath(dir_fd, {}, O_PATH | O_DIRECTORY);
  return out;
}

ParentDir open_parent_beneath(const fs::path& root, const fs::path& abs, bool create) {
  auto names = components_below(root, abs);
  auto root_fd = open_root(root, create);
  return open_parent_beneath(root_fd.get(), names, create);
}

void create_dirs_beneath(const fs::path& root, const fs::path& abs) {
  auto names = components_below(root, abs);
  auto root_fd = open_root(root, true);
  UniqueFd cur;
  int at = root_fd.get();
  const std::string rel = join_names(names, names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    cur = step_into(at, names[i], true, rel);
    at = cur.get();
  }
}

std::optional<struct stat> lstat_beneath(const fs::path& root, const fs::path& abs) {
  auto names = components_below(root, abs);
  // ENOTDIR counts as absent too: "a/b" cannot exist while "a" is a plain file.
  auto absent = [](const OsError& e) { return e.code() == ENOENT || e.code() == ENOTDIR; };
  try {
    auto root_fd = open_root(root);
    struct stat st {};
    // The root has no name below itself, so its own descriptor is asked.
    if (names.empty()) {
      if (fstat(root_fd.get(), &st) != 0) throw OsError(errno);
      return st;
    }
    auto parent = open_parent_beneath(root_fd.get(), names, false);
    if (fstatat(parent.fd.get(), parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) throw OsError(errno);
    return st;
  } catch (const OsError& e) {
    if (absent(e)) return std::nullopt;
    throw;
  }
}

namespace {
UniqueFd ensure_regular(UniqueFd fd) {
  struct stat st {};
  // The open descriptor is checked rather than the path, so the answer holds for the very file
  // that will be read. The handle is owned here, and a throw closes it.
  if (fstat(fd.get(), &st) != 0) throw OsError(errno);
  if (S_ISDIR(st.st_mode)) throw OsError(EISDIR);
  if (!S_ISREG(st.st_mode)) throw OsError(EINVAL, "not a regular file");
  return fd;
}
} // namespace

UniqueFd open_regular_file(int dir_fd, const std::vector<std::string>& names) {
  return ensure_regular(open_beneath(dir_fd, names, O_RDONLY | O_NONBLOCK));
}

UniqueFd open_regular_file(const fs::path& root, const fs::path& abs) {
  return ensure_regular(open_beneath(root, abs, O_RDONLY | O_NONBLOCK));
}

UniqueFd open_regular_file(const fs::path& path) {
  // A link as the last component surfaces here as OsError with ELOOP, not as LinkRefused.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) throw OsError(errno);
  return ensure_regular(UniqueFd(fd));
}

std::string read_all(int fd) {
  std::string out;
  struct stat st {};
  // The size only saves reallocations. The loop reads until read returns 0, so a file that grows
  // meanwhile or reports size 0 is still read to its end.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(size_t(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OsError(errno);
    }
    if (n == 0) return out;
    out.append(buf, size_t(n));
  }
}

bool remove_file_beneath(const fs::path& root, const fs::path& abs) {
  auto names = components_below(root, abs);
  if (names.empty()) throw OsError(EISDIR);
  ParentDir parent;
  try {
    auto root_fd = open_root(root);
    parent = open_parent_beneath(root_fd.get(), names, false);
  } catch (const OsError& e) {
    if (e.code() == ENOENT || e.code() == ENOTDIR) return false;
    throw;
  }
  struct stat st {};
  if (fstatat(parent.fd.get(), parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return false;
    throw OsError(errno);
  }
  // unlinkat would remove the link itself, so a link has to be refused beforehand.
  if (S_ISLNK(st.st_mode)) throw LinkRefused(join_names(names, names.size()));
  // Without AT_REMOVEDIR a folder makes this fail, which ends in an OsError. ENOENT means that the
  // entry vanished after the look above, and counts as nothing removed.
  if (unlinkat(parent.fd.get(), parent.name.c_str(), 0) != 0) {
    if (errno == ENOENT) return false;
    throw OsError(errno);
  }
  return true;
}

} // namespace korvel::mirror
