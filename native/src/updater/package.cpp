/*
 * Unpacks a gzip-compressed tar in three passes: inflate everything into memory, read and check
 * all headers, then write folders and files. Entries hold offsets into the inflated string, so
 * that string must stay alive and unchanged until the last write. A bad header or name therefore
 * stops the work before the disk is touched, while a write error can leave earlier entries behind.
 */
#include "updater/package.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace korvel::updater {
namespace fs = std::filesystem;
namespace {

constexpr size_t kBlock = 512;

std::string gunzip(const fs::path& archive, uint64_t max_out) {
  std::ifstream in(archive, std::ios::binary);
  if (!in) throw PackageError("the update package cannot be read");
  const std::string packed((std::istreambuf_iterator<char>(in)), {});
  z_stream z{};
  // Adding 16 to the window bits makes zlib accept only the gzip format.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw PackageError("the update package cannot be unpacked");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  char buf[1 << 16];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      throw PackageError("the update package is not a valid gzip archive");
    }
    out.append(buf, sizeof buf - z.avail_out);
    // Tested after each block, so the output passes the limit by at most one 64 KiB buffer before
    // this throws; exactly max_out bytes are accepted.
    if (out.size() > max_out) {
      inflateEnd(&z);
      throw PackageError("the update package unpacks to more than allowed");
    }
    // Input is used up and inflate still left room in the buffer, so it is waiting for bytes that
    // do not exist. A full buffer may mean more output is pending, so that case loops again.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
      inflateEnd(&z);
      throw PackageError("the update package is truncated");
    }
  }
  inflateEnd(&z);
  return out;
}

// A tar text field may fill its whole width without a NUL, hence the bounded length.
std::string field(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }

// Reads a space- or NUL-padded octal field; a blank one counts as 0. "0000644" gives 6*64 + 4*8 +
// 4 = 420. Other characters throw, including the binary form some tar tools use for large sizes.
// The widest field read here has 12 digits, or 36 bits, so `v` cannot overflow.
uint64_t octal(const char* p, size_t n, const char* what) {
  uint64_t v = 0;
  size_t i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\0')) ++i;
  bool any = false;
  for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i) {
    v = v * 8 + uint64_t(p[i] - '0');
    any = true;
  }
  for (; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\0') throw PackageError(std::string("the update package has a bad ") + what);
  if (!any) return 0;
  return v;
}

struct Entry {
  std::string name; // checked relative path, "/"-separated, no "." or ".." segments
  char type;        // '0' file, '5' folder
  uint64_t mode;
  size_t offset, size;
};

// Rebuilds the name from its segments: "./a//b/" becomes "a/b" and "./" becomes "". Only a segment
// that is exactly ".." is refused, so "a..b" is allowed.
std::string checked_name(const std::string& raw) {
  if (raw.empty() || raw.front() == '/') throw PackageError("the update package holds an absolute or empty name");
  std::string out;
  size_t at = 0;
  while (at <= raw.size()) {
    size_t slash = raw.find('/', at);
    if (slash == std::string::npos) slash = raw.size();
    const std::string seg = raw.substr(at, slash - at);
    if (seg == "..") throw PackageError("the update package holds a name that leaves its folder: " + raw);
    if (!seg.empty() && seg != ".") out += (out.empty() ? "" : "/") + seg;
    at = slash + 1;
  }
  return out;
}

std::vector<Entry> list_entries(const std::string& tar) {
  std::vector<Entry> entries;
  size_t at = 0;
  while (at + kBlock <= tar.size()) {
    const char* h = tar.data() + at;
    if (std::all_of(h, h + kBlock, [](char c) { return c == 0; })) return entries; // end of archive
    uint64_t sum = 0;
    // The checksum is computed as if its own eight bytes, 148 to 155, were spaces, with the other
    // bytes taken as unsigned.
    for (size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? uint8_t(' ') : uint8_t(h[i]);
    if (sum != octal(h + 148, 8, "header checksum")) throw PackageError("the update package has a damaged header");
    std::string name = field(h, 100);
    // In ustar headers a long path is split: prefix "a/b" and name "c" give "a/b/c".
    if (std::memcmp(h + 257, "ustar", 5) == 0 && h[345] != '\0') name = field(h + 345, 155) + "/" + name;
    const char type = h[156] == '\0' ? '0' : h[156];
    const uint64_t size = octal(h + 124, 12, "size");
    at += kBlock;
    // This also refuses pax and GNU long-name records, so packages must be built without them.
    if (type != '0' && type != '5')
      throw PackageError("the update package holds an entry that is not a file or a folder: " + name);
    // `at` is at most tar.size() here, so the subtraction cannot wrap, whereas at + size could for
    // a huge size.
    if (size > tar.size() - at) throw PackageError("the update package is truncated");
    const std::string clean = checked_name(name);
    // A folder entry such as "./" stands for the destination itself, which already exists.
    if (clean.empty()) {
      if (type != '5') throw PackageError("the update package holds a file without a name");
    } else {
      entries.push_back({clean, type, octal(h + 100, 8, "mode"), at, size_t(size)});
    }
    // Data is padded to whole blocks: 513 bytes advance by 1024, 512 by 512, and 0 by nothing.
    at += (size + kBlock - 1) / kBlock * kBlock;
  }
  // The headers ran out before a zero block marked the end.
  throw PackageError("the update package is truncated");
}

void write_entry(const fs::path& dest, const Entry& e, const std::string& tar) {
  const fs::path target = dest / e.name;
  std::error_code ec;
  if (e.type == '5') {
    fs::create_directories(target, ec);
    if (ec) throw PackageError("cannot create " + e.name + ": " + ec.message());
    return;
  }
  // A file may come before its folder's own entry, or the folder may have none.
  fs::create_directories(target.parent_path(), ec);
  if (ec) throw PackageError("cannot create the folder of " + e.name + ": " + ec.message());
  // Only the execute bits count: 0744 becomes 0755 and 0600 becomes 0644, before the umask.
  // Set-user-id and similar bits are dropped.
  const mode_t mode = (e.mode & 0111) ? 0755 : 0644;
  // O_EXCL makes a second entry with the same name fail instead of overwriting the first, and an
  // existing link at the target is not followed.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw PackageError("cannot write " + e.name + ": " + std::strerror(errno));
  const char* p = tar.data() + e.offset;
  size_t left = e.size;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      throw PackageError("cannot write " + e.name + ": " + std::strerror(errno));
    }
    p += n;
    left -= size_t(n);
  }
  // The result is kept so that the descriptor is closed before a failure is thrown.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) throw PackageError("cannot write " + e.name);
}

} // namespace

void unpack_package(const fs::path& archive, const fs::path& dest, uint64_t max_unpacked_bytes) {
  const std::string tar = gunzip(archive, max_unpacked_bytes);
  const std::vector<Entry> entries = list_entries(tar); // every entry checked before any write
  if (entries.empty()) throw PackageError("the update package is empty");
  for (const auto& e : entries) write_entry(dest, e, tar);
}

} // namespace korvel::updater
