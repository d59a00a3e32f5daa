/*
 * Feeds an open file block by block into SHA-256, so memory use does not grow with the file; both
 * hash_file forms only open the file and pass its descriptor on.
 */
#include "mirror/hashing.hpp"

#include "core/sha256.hpp"
#include "mirror/beneath.hpp"

#include <unistd.h>

#include <cerrno>
#include <memory>

namespace korvel::mirror {

// Reading starts at the descriptor's current offset, so bytes consumed earlier are not part of the
// hash.
std::string hash_fd(int fd) {
  constexpr size_t kBuffer = 65536;
  auto buf = std::make_unique<char[]>(kBuffer);
  Sha256 sha;
  for (;;) {
    ssize_t n = ::read(fd, buf.get(), kBuffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OsError(errno);
    }
    if (n == 0) break;
    sha.update(buf.get(), size_t(n));
  }
  return sha.hex();
}

std::string hash_file(const fs::path& root, const fs::path& abs) {
  auto fd = open_regular_file(root, abs);
  return hash_fd(fd.get());
}

std::string hash_file(const fs::path& path) {
  auto fd = open_regular_file(path);
  return hash_fd(fd.get());
}

} // namespace korvel::mirror
