/*
 * Decides whether a local file holds edits the cloud lacks and, if so, saves a copy beside it
 * before the original is replaced or deleted. `preserve_unsynced` checks that a regular file is
 * there, hashes it, lets `must_keep_local` judge the hash against the manifest and the cloud, and
 * hands over to `keep_local_copy`. A failure to copy is thrown, which stops the caller before the
 * original is touched.
 */
#include "reconcile/reconcile.hpp"

#include "core/json.hpp"
#include "core/log.hpp"
#include "mirror/beneath.hpp"
#include "mirror/hashing.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace korvel::reconcile {
namespace {

bool is_import(std::string_view rel) {
  auto ext = mirror::extension_of(rel);
  return ext && *ext == "import";
}

// Copies everything from `in` to `out`; the kernel does the work where it can.
void copy_contents(int in, int out) {
  for (;;) {
    // Null offsets make the call use and advance both descriptors' own positions, so a fallback
    // after a partial copy goes on from the same byte. The size is only a cap for one call; larger
    // files take more rounds until 0 marks the end.
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n > 0) continue;
    if (n == 0) return;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) throw korvel::OsError(errno);
    break; // fall back to reading and writing
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw korvel::OsError(errno);
    }
    if (n == 0) return;
    // A write may take fewer bytes than asked: if 65536 were read and 40000 written, the next
    // round starts at offset 40000 with 25536 left.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, size_t(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        throw korvel::OsError(errno);
      }
      done += w;
    }
  }
}

// Creates the first free candidate name exclusively (O_EXCL also refuses a dangling
// link, which a look-up that follows links would have taken for a free name).
mirror::UniqueFd create_candidate(int dir_fd, const std::string& base, std::string& name) {
  name = base;
  for (unsigned long counter = 2;; ++counter) {
    int fd = openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return mirror::UniqueFd(fd);
    if (errno != EEXIST) throw korvel::OsError(errno);
    name = base + "-" + std::to_string(counter);
  }
}

} // namespace

bool is_uploadable(RuleSet rule_set, std::string_view rel) {
  return !mirror::is_protected_path(rule_set, rel) && !mirror::is_sync_readonly(rule_set, rel) && !is_import(rel) &&
         mirror::is_extension_allowed(rule_set, rel);
}

bool must_keep_local(RuleSet rule_set, std::string_view rel, std::string_view disk_hash,
                     const std::optional<std::string>& synced_hash, const std::optional<std::string>& cloud_hash) {
  if (mirror::is_sync_readonly(rule_set, rel)) return false;
  if (is_import(rel)) return false;
  // Comes before the manifest checks: when disk and cloud already agree, replacing the file loses
  // nothing, even if the manifest has no row or an older hash.
  if (cloud_hash && *cloud_hash == disk_hash) return false;
  // With no manifest row nothing shows that the cloud ever had this content, so it counts as
  // unsynced.
  if (!synced_hash) return true;
  return *synced_hash != disk_hash;
}

std::string local_copy_stamp(std::chrono::system_clock::time_point t) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

std::string keep_local_copy(const fs::path& root, const fs::path& abs, std::string_view rel,
                            std::optional<std::chrono::system_clock::time_point> now) {
  const std::string stamp = local_copy_stamp(now.value_or(std::chrono::system_clock::now()));
  // The copy's name ends up in the wire path, so bytes that are not UTF-8 are replaced here; the
  // source is still opened under its own name.
  const std::string file_name = json::sanitize_utf8(abs.filename().native());
  std::string copy_name;
  try {
    auto parent = mirror::open_parent_beneath(root, abs, false);
    // Source and copy are both reached through the one parent descriptor, so renaming a folder
    // above them cannot send them to different places.
    auto src = mirror::open_regular_file(parent.fd.get(), {parent.name});
    auto dst = create_candidate(parent.fd.get(), file_name + ".local-" + stamp, copy_name);
    try {
      struct stat st {};
      if (fstat(src.get(), &st) != 0) throw korvel::OsError(errno);
      copy_contents(src.get(), dst.get());
      // The caller overwrites or deletes the original next: the copy must be on disk.
      if (fchmod(dst.get(), st.st_mode & 07777) != 0 || fsync(dst.get()) != 0) throw korvel::OsError(errno);
    } catch (...) {
      // A half-written copy would look like a kept one, so it is removed before the error goes on.
      unlinkat(parent.fd.get(), copy_name.c_str(), 0);
      throw;
    }
  } catch (const std::exception& e) { throw Error("keep local copy of " + std::string(rel) + ": " + e.what()); }
  // The copy's wire path keeps the folder of `rel`: "a/b.txt" gives
  // "a/b.txt.local-20300102-030405", while a name without a slash gives just the copy's name.
  const auto slash = rel.rfind('/');
  const std::string copy_rel =
      slash == std::string_view::npos ? copy_name : std::string(rel.substr(0, slash)) + "/" + copy_name;
  log::get("korvel::reconcile")->warn("[mirror] kept this computer's copy of {} as {}", rel, copy_rel);
  return copy_rel;
}

std::optional<std::string> preserve_unsynced(RuleSet rule_set, std::string_view rel, const fs::path& root,
                                             const fs::path& abs, const std::optional<std::string>& synced_hash,
                                             const std::optional<std::string>& cloud_hash,
                                             std::optional<std::chrono::system_clock::time_point> now) {
  try {
    auto st = mirror::lstat_beneath(root, abs);
    if (!st || !S_ISREG(st->st_mode)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt; // not reachable as a regular file below the root
  }
  std::string disk_hash;
  try {
    disk_hash = mirror::hash_file(root, abs);
  } catch (const std::exception&) {
    return keep_local_copy(root, abs, rel, now); // unreadable: keep rather than judge
  }
  if (must_keep_local(rule_set, rel, disk_hash, synced_hash, cloud_hash)) return keep_local_copy(root, abs, rel, now);
  return std::nullopt;
}

} // namespace korvel::reconcile
