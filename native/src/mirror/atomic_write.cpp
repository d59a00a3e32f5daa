/*
 * Streams bytes into a temporary sibling and renames it over the target on commit. The constructor
 * resolves the parent folder once and keeps its descriptor; the later unlink, reopen and rename go
 * by name relative to it, so they stay in that same folder. Writes pass through one writev loop
 * that runs with or without O_DIRECT: direct_ holds the current mode, and written_ is the offset
 * that decides whether the mode can last. done_ ends the life of the temporary file: discard() and
 * commit() set it, and the destructor then has nothing left to do.
 */
#include "mirror/atomic_write.hpp"

#include "mirror/rules.hpp"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <vector>

namespace korvel::mirror {

std::string temp_sibling_name(std::string_view file_name) {
  auto ext = extension_of_name(file_name);
  // The extra 1 drops the dot: "sprite.png" has 10 characters and "png" 3, so 10 - 3 - 1 keeps the
  // 6 of "sprite".
  std::string_view stem = ext ? file_name.substr(0, file_name.size() - ext->size() - 1) : file_name;
  std::string out(stem);
  out += '.';
  if (ext) out += *ext;
  out += ".sync.tmp";
  return out;
}

fs::path temp_sibling_path(const fs::path& target) {
  return target.parent_path() / temp_sibling_name(target.filename().native());
}

AtomicWriter::AtomicWriter(const fs::path& root, const fs::path& abs) {
  parent_ = open_parent_beneath(root, abs, true);
  temp_name_ = temp_sibling_name(parent_.name);
  temp_path_ = abs.parent_path() / temp_name_;

  // The target is looked at before the temporary file is created, so a refused target leaves none
  // behind. A failed fstatat, as for a target that does not exist yet, does not stop the write.
  struct stat st {};
  if (fstatat(parent_.fd.get(), parent_.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) throw LinkRefused(abs.lexically_relative(root).string());
    if (S_ISDIR(st.st_mode)) throw OsError(EISDIR);
  }
  // O_NONBLOCK: a FIFO planted under the temporary name fails instead of blocking.
  int fd = openat(parent_.fd.get(), temp_name_.c_str(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ELOOP) throw LinkRefused(temp_path_.lexically_relative(root).string());
    throw OsError(errno);
  }
  fd_.reset(fd);
  // The open can still succeed on a FIFO that has a reader, or on a device, so the type is checked
  // as well. The destructor does not run when the constructor throws, so such an entry is not
  // unlinked.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fd_.reset();
    throw OsError(EINVAL, "not a regular file");
  }
}

AtomicWriter::~AtomicWriter() { discard(); }

void AtomicWriter::discard() noexcept {
  if (done_) return;
  // Set first, so that a second call, such as the destructor's after a failed write, does not
  // unlink a name that may belong to another writer by then.
  done_ = true;
  fd_.reset();
  unlinkat(parent_.fd.get(), temp_name_.c_str(), 0);
}

void AtomicWriter::write(std::string_view bytes) { write(std::span<const std::string_view>(&bytes, 1)); }

void AtomicWriter::write(std::span<const std::string_view> pieces) {
  if (direct_ && !aligned_for_direct(pieces)) use_cache();
  std::vector<iovec> iov;
  iov.reserve(pieces.size());
  // Without empty pieces every iovec has bytes to send. The const_cast only satisfies the iovec
  // type; writev does not change the data.
  for (auto p : pieces)
    if (!p.empty()) iov.push_back({const_cast<char*>(p.data()), p.size()});
  std::size_t first = 0;
  while (first < iov.size()) {
    // The system refuses more than IOV_MAX entries in one call, so a longer list takes several
    // rounds.
    const int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
    ssize_t n = ::writev(fd_.get(), iov.data() + first, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EINVAL && direct_) { // refused uncached after all: nothing was written
        // The same bytes are tried again. direct_ is false by then, so a second EINVAL is reported
        // instead of looping.
        use_cache();
        continue;
      }
      // Saved before discard(), whose close and unlink may overwrite errno.
      const int err = errno;
      discard();
      throw OsError(err);
    }
    written_ += std::uint64_t(n);
    // With pieces of 10 and 20 bytes and n = 15, the first step takes 10 and moves on to the
    // second piece, the next takes 5 and leaves 15 bytes for another writev.
    for (auto left = std::size_t(n); left > 0;) { // step past what went out
      const std::size_t step = std::min(left, iov[first].iov_len);
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + step;
      iov[first].iov_len -= step;
      left -= step;
      if (iov[first].iov_len == 0) ++first;
    }
    while (first < iov.size() && iov[first].iov_len == 0) ++first;
    // A short uncached write leaves an offset the next one cannot start at.
    if (direct_ && written_ % kDirectAlign != 0) use_cache();
  }
}

bool AtomicWriter::aligned_for_direct(std::span<const std::string_view> pieces) const {
  if (written_ % kDirectAlign != 0) return false;
  for (auto p : pieces)
    if (reinterpret_cast<std::uintptr_t>(p.data()) % kDirectAlign != 0 || p.size() % kDirectAlign != 0) return false;
  return true;
}

bool AtomicWriter::bypass_cache() {
  if (done_) return false;
  const int flags = fcntl(fd_.get(), F_GETFL);
  // F_SETFL replaces the whole set of status flags, so the current ones are read first and
  // O_DIRECT is added to them.
  direct_ = flags >= 0 && fcntl(fd_.get(), F_SETFL, flags | O_DIRECT) == 0;
  return direct_;
}

void AtomicWriter::use_cache() {
  direct_ = false;
  const int flags = fcntl(fd_.get(), F_GETFL);
  if (flags >= 0 && fcntl(fd_.get(), F_SETFL, flags & ~O_DIRECT) == 0) return;
  reopen_without_direct();
}

// The descriptor keeps O_DIRECT (a file system or a filter refused to clear it), so
// writes that are not aligned would fail: the temporary file is opened again without the
// flag, by name beneath its folder, and kept only if it is still the same file.
void AtomicWriter::reopen_without_direct() {
  struct stat ours {
  }, theirs{};
  // Neither O_CREAT nor O_TRUNC is given: a missing name must fail, and the bytes already written
  // must stay. A new descriptor starts at offset 0, hence the seek to written_ below.
  UniqueFd fd(openat(parent_.fd.get(), temp_name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  int err = 0;
  if (!fd || fstat(fd.get(), &theirs) != 0 || fstat(fd_.get(), &ours) != 0) err = errno;
  else if (theirs.st_dev != ours.st_dev || theirs.st_ino != ours.st_ino) err = ESTALE;
  else if (lseek(fd.get(), off_t(written_), SEEK_SET) < 0) err = errno;
  if (err != 0) {
    discard();
    throw OsError(err);
  }
  fd_ = std::move(fd);
}

UniqueFd AtomicWriter::write_back_handle() const {
  if (done_) throw OsError(EBADF);
  // The duplicate shares the open file description, including its O_DIRECT flag, but has its own
  // number, so closing fd_ does not close it.
  const int fd = fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) throw OsError(errno);
  return UniqueFd(fd);
}

bool start_write_back(int fd, std::uint64_t offset, std::uint64_t length) {
  if (sync_file_range(fd, off64_t(offset), off64_t(length), SYNC_FILE_RANGE_WRITE) == 0) return true;
  const int err = errno;
  if (err == EINVAL || err == ESPIPE || err == ENOSYS) return false;
  throw OsError(err);
}

void AtomicWriter::commit() {
  if (done_) throw OsError(EBADF);
  // The content must be on the disk before the rename makes it visible. release() gives up the
  // descriptor before close reports its result, so discard() cannot close the same number twice.
  if (fsync(fd_.get()) != 0 || ::close(fd_.release()) != 0) {
    const int err = errno;
    discard();
    throw OsError(err);
  }
  if (renameat(parent_.fd.get(), temp_name_.c_str(), parent_.fd.get(), parent_.name.c_str()) != 0) {
    const int err = errno;
    discard();
    throw OsError(err);
  }
  // The temporary name no longer exists, so the destructor must not try to unlink it.
  done_ = true;
}

void write_file_atomic(const fs::path& root, const fs::path& abs, std::string_view bytes) {
  AtomicWriter w(root, abs);
  w.write(bytes);
  w.commit();
}

} // namespace korvel::mirror
