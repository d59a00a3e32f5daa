#pragma once
// Where a download's body goes as it streams: into the SHA-256 and into the temporary
// file. The receiving thread only copies each chunk into a small ring of blocks; one
// worker hashes the blocks and another writes them, so the network, the hash and the
// disk work at the same time instead of one after another. The writer sends the blocks
// straight to the disk, past the page cache (filling fresh cache pages costs more than
// the disk's own time for large files, and the final fsync then has little left to
// do), several blocks per call when they are ready. Where the file system has no such
// writes, a third worker starts the write-back of what was written instead (which can
// wait for the disk's queue). A body that fits one block is hashed and written on the
// caller's thread and starts no worker.
//
//   DownloadSink sink(std::make_unique<mirror::AtomicWriter>(root, target));
//   sink.append(chunk);            // for each chunk, as it arrives
//   if (sink.finish() == expected) sink.commit();   // digest, then fsync and rename
//
// Leaving scope without commit() stops the workers and removes the temporary file.
#include "core/sha256.hpp"
#include "mirror/atomic_write.hpp"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvel::sync {

class DownloadSink {
public:
  explicit DownloadSink(std::unique_ptr<mirror::AtomicWriter> file);
  ~DownloadSink();
  DownloadSink(const DownloadSink&) = delete;
  DownloadSink& operator=(const DownloadSink&) = delete;

  // Takes a copy of `bytes`; waits while every block is in use. Throws korvel::Error
  // "tmp write failed: ..." once writing the file has failed.
  void append(std::string_view bytes);
  // Waits until everything is hashed and written; answers the digest (64 lower-case
  // hexadecimal digits). Throws like append().
  std::string finish();
  // fsync, then rename over the target (mirror::AtomicWriter::commit).
  void commit();

private:
  // Aligned for writes that bypass the page cache.
  struct AlignedDelete {
    void operator()(char* p) const noexcept;
  };
  struct Block {
    std::unique_ptr<char[], AlignedDelete> data;
    std::size_t size = 0;
  };

  Block& filling() { return blocks_[published_ % blocks_.size()]; }
  void publish();
  void hash_blocks();
  void write_blocks();
  void write_out(std::uint64_t first, std::uint64_t count);
  void start_write_backs();
  void stop_workers() noexcept;
  [[noreturn]] void throw_write_failure();

  std::unique_ptr<mirror::AtomicWriter> file_;
  Sha256 hash_;
  std::vector<Block> blocks_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t published_ = 0; // blocks handed to the workers
  std::uint64_t hashed_ = 0;    // of those, hashed
  std::uint64_t written_ = 0;   // of those, written
  std::uint64_t bytes_written_ = 0;
  bool closed_ = false;    // no more blocks will come
  bool cancelled_ = false; // stop now, the download is given up
  std::optional<std::string> write_failure_;

  mirror::UniqueFd write_back_fd_; // the flusher's own descriptor of the file
  std::thread hasher_, writer_, flusher_;
};

} // namespace korvel::sync
