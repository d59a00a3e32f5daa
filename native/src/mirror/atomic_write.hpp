#pragma once
// Replacing a mirror file through a temporary sibling.
//
// The content goes to a sibling named after the target ("sprite.png" ->
// "sprite.png.sync.tmp", extension-less "Makefile" -> "Makefile..sync.tmp"), is
// fsync'ed and then renamed over the target: a reader sees the old file or the new
// one, and a power cut cannot leave an empty file where the user's work was. Missing
// folders on the way are created (mode 0777, less the umask). Nothing is opened or
// replaced through a symbolic link below the mirror root (mirror/beneath.hpp); a
// target that is itself a link is refused. On any failure the temporary file is
// removed and the target is untouched.
//
//   write_file_atomic(root, safe_join(root, rel), bytes);            // whole content
//
//   AtomicWriter w(root, safe_join(root, rel));                       // streamed
//   while (...) w.write(chunk);
//   w.commit();                      // leaving scope without commit() discards
#include "mirror/beneath.hpp"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace korvel::mirror {
namespace fs = std::filesystem;

// The temporary sibling's file name for a target file name: the extension replaced by
// itself followed by ".sync.tmp" ("a.b.c" -> "a.b.c.sync.tmp", "README" ->
// "README..sync.tmp", ".gitignore" -> ".gitignore..sync.tmp", "notes." ->
// "notes..sync.tmp").
std::string temp_sibling_name(std::string_view file_name);
fs::path temp_sibling_path(const fs::path& target);

class AtomicWriter {
public:
  // Creates the missing folders of `abs` below `root` and opens the temporary sibling
  // (truncating a stale one). Throws OsError or LinkRefused.
  AtomicWriter(const fs::path& root, const fs::path& abs);
  ~AtomicWriter(); // removes the temporary file unless committed
  AtomicWriter(const AtomicWriter&) = delete;
  AtomicWriter& operator=(const AtomicWriter&) = delete;

  void write(std::string_view bytes);
  // Writes the pieces one after another, in as few system calls as the system allows.
  void write(std::span<const std::string_view> pieces);

  // For long streams: later writes bypass the page cache (O_DIRECT), so a large file
  // costs the disk's time instead of a copy into fresh cache pages and their write-back.
  // Such a write goes to the disk only when its offset, its length and each piece's
  // address are multiples of kDirectAlign; any other write, or one the file system
  // refuses that way, makes this and later writes go through the cache again. Answers
  // false when the file system has no such writes. commit() still fsyncs.
  static constexpr std::size_t kDirectAlign = 4096;
  bool bypass_cache();
  // For long streams: a second descriptor of the temporary file, for another thread to
  // start its write-back (start_write_back) while this one writes. It stays valid
  // whatever happens to the writer.
  UniqueFd write_back_handle() const;
  // fsync, then rename over the target. Throws OsError; the temporary file is gone
  // afterwards either way.
  void commit();

  const fs::path& temp_path() const { return temp_path_; }
  std::uint64_t bytes_written() const { return written_; }

private:
  void discard() noexcept;
  bool aligned_for_direct(std::span<const std::string_view> pieces) const;
  // Throws OsError (and discards) when the file cannot be written through the cache.
  void use_cache();
  void reopen_without_direct();

  fs::path temp_path_;
  ParentDir parent_;
  std::string temp_name_;
  UniqueFd fd_;
  std::uint64_t written_ = 0;
  bool done_ = false;
  bool direct_ = false;
};

// Starts the disk's write-back of bytes [offset, offset + length) of `fd` without
// waiting for it, so that a later fsync finds little left to do. Answers false when
// the file system has no ranged write-back (the fsync then does it all); throws OsError
// when it cannot be started. A failure of the write-back itself is still reported by
// the fsync: nothing here waits for it and consumes the report.
bool start_write_back(int fd, std::uint64_t offset, std::uint64_t length);

// Replaces `abs` (below `root`) with `bytes` through the temporary sibling.
void write_file_atomic(const fs::path& root, const fs::path& abs, std::string_view bytes);

} // namespace korvel::mirror
