#include "mirror/atomic_write.hpp"

#include "mirror/rules.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korvel::mirror {

std::string temp_sibling_name(std::string_view file_name) {
  auto ext = extension_of_name(file_name);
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

  struct stat st{};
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
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fd_.reset();
    throw OsError(EINVAL, "not a regular file");
  }
}

AtomicWriter::~AtomicWriter() { discard(); }

void AtomicWriter::discard() noexcept {
  if (done_) return;
  done_ = true;
  fd_.reset();
  unlinkat(parent_.fd.get(), temp_name_.c_str(), 0);
}

void AtomicWriter::write(std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd_.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      discard();
      throw OsError(err);
    }
    p += n;
    left -= size_t(n);
    written_ += std::uint64_t(n);
  }
}

UniqueFd AtomicWriter::write_back_handle() const {
  if (done_) throw OsError(EBADF);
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
  done_ = true;
}

void write_file_atomic(const fs::path& root, const fs::path& abs, std::string_view bytes) {
  AtomicWriter w(root, abs);
  w.write(bytes);
  w.commit();
}

} // namespace korvel::mirror
