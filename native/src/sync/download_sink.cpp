#include "sync/download_sink.hpp"

#include "core/error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace korvel::sync {
namespace {

// 16 blocks of 1 MiB: enough for the threads to run apart through the disk's pauses,
// little memory. The writer takes up to 4 ready blocks per call: fewer, larger requests
// to the disk. Buffered, write-back is started for each further 16 MiB written.
constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kBlocks = 16;
constexpr std::uint64_t kBlocksPerWrite = 4;
constexpr std::uint64_t kWriteBackBytes = 16 << 20;
constexpr std::align_val_t kAlign{mirror::AtomicWriter::kDirectAlign};
static_assert(kBlockSize % mirror::AtomicWriter::kDirectAlign == 0);

} // namespace

void DownloadSink::AlignedDelete::operator()(char* p) const noexcept { ::operator delete[](p, kAlign); }

DownloadSink::DownloadSink(std::unique_ptr<mirror::AtomicWriter> file) : file_(std::move(file)), blocks_(kBlocks) {}

DownloadSink::~DownloadSink() { stop_workers(); }

void DownloadSink::append(std::string_view bytes) {
  while (!bytes.empty()) {
    Block& b = filling();
    if (!b.data) b.data.reset(static_cast<char*>(::operator new[](kBlockSize, kAlign)));
    const std::size_t n = std::min(bytes.size(), kBlockSize - b.size);
    std::memcpy(b.data.get() + b.size, bytes.data(), n);
    b.size += n;
    bytes.remove_prefix(n);
    if (b.size == kBlockSize) publish();
  }
}

// Hands the filling block to the workers (starting them with the first one), then
// waits until the next block is free to fill.
void DownloadSink::publish() {
  if (!hasher_.joinable()) {
    file_->bypass_cache();
    // The write-back runs even past the cache: a file system may fall back to cached
    // writes later, or take the flag and cache anyway, and the bytes must not pile up in
    // memory until the final fsync. Over ranges already on the disk it finds nothing to do.
    try {
      write_back_fd_ = file_->write_back_handle();
      flusher_ = std::thread([this] { start_write_backs(); });
    } catch (const std::exception&) {
      // No descriptor or thread to spare: commit()'s fsync does all the write-back.
    }
    hasher_ = std::thread([this] { hash_blocks(); });
    writer_ = std::thread([this] { write_blocks(); });
  }
  std::unique_lock l(mutex_);
  if (write_failure_) {
    l.unlock();
    throw_write_failure();
  }
  ++published_;
  changed_.notify_all();
  changed_.wait(l, [this] { return write_failure_ || published_ - std::min(hashed_, written_) < blocks_.size(); });
  if (write_failure_) {
    l.unlock();
    throw_write_failure();
  }
  filling().size = 0;
}

std::string DownloadSink::finish() {
  if (!hasher_.joinable()) { // the body fit one block: no workers
    const Block& b = filling();
    if (b.size > 0) {
      hash_.update(b.data.get(), b.size);
      write_out(published_, 1);
      if (write_failure_) throw_write_failure();
    }
    return hash_.hex();
  }
  if (filling().size > 0) publish();
  {
    std::lock_guard l(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
  hasher_.join();
  writer_.join();
  if (flusher_.joinable()) flusher_.join();
  if (write_failure_) throw_write_failure();
  return hash_.hex();
}

void DownloadSink::commit() { file_->commit(); }

void DownloadSink::hash_blocks() {
  std::unique_lock l(mutex_);
  for (;;) {
    changed_.wait(l, [this] { return cancelled_ || closed_ || hashed_ < published_; });
    if (cancelled_ || hashed_ == published_) return;
    const Block& b = blocks_[hashed_ % blocks_.size()];
    l.unlock();
    hash_.update(b.data.get(), b.size);
    l.lock();
    ++hashed_;
    changed_.notify_all();
  }
}

void DownloadSink::write_blocks() {
  std::unique_lock l(mutex_);
  for (;;) {
    changed_.wait(l, [this] { return cancelled_ || closed_ || written_ < published_; });
    if (cancelled_ || written_ == published_) return;
    const std::uint64_t first = written_;
    const std::uint64_t count = std::min(published_ - first, kBlocksPerWrite);
    std::size_t size = 0;
    for (std::uint64_t i = first; i < first + count; ++i) size += blocks_[i % blocks_.size()].size;
    l.unlock();
    write_out(first, count);
    l.lock();
    if (write_failure_) {
      changed_.notify_all();
      return;
    }
    written_ += count;
    bytes_written_ += size;
    changed_.notify_all();
  }
}

// Each further kWriteBackBytes written is handed to the disk at once rather than left
// for the final fsync. What is written after the body's end goes with that fsync.
void DownloadSink::start_write_backs() {
  std::uint64_t started = 0;
  std::unique_lock l(mutex_);
  for (;;) {
    changed_.wait(
        l, [&] { return cancelled_ || closed_ || write_failure_ || bytes_written_ - started >= kWriteBackBytes; });
    if (cancelled_ || closed_ || write_failure_) return;
    const std::uint64_t end = bytes_written_;
    l.unlock();
    std::optional<std::string> failure;
    bool supported = true;
    try {
      supported = mirror::start_write_back(write_back_fd_.get(), started, end - started);
    } catch (const std::exception& e) { failure = e.what(); }
    l.lock();
    if (failure) {
      write_failure_ = std::move(failure);
      changed_.notify_all();
      return;
    }
    if (!supported) return;
    started = end;
  }
}

// Writes blocks [first, first + count) of the ring in one call. Runs on one thread at a
// time (the writer, or the caller when there is none).
void DownloadSink::write_out(std::uint64_t first, std::uint64_t count) {
  std::string_view pieces[kBlocksPerWrite];
  for (std::uint64_t i = 0; i < count; ++i) {
    const Block& b = blocks_[(first + i) % blocks_.size()];
    pieces[i] = std::string_view(b.data.get(), b.size);
  }
  try {
    file_->write(std::span<const std::string_view>(pieces, count));
  } catch (const std::exception& e) {
    std::lock_guard l(mutex_);
    write_failure_ = e.what();
  }
}

void DownloadSink::stop_workers() noexcept {
  {
    std::lock_guard l(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
  if (hasher_.joinable()) hasher_.join();
  if (writer_.joinable()) writer_.join();
  if (flusher_.joinable()) flusher_.join();
}

void DownloadSink::throw_write_failure() {
  std::string text;
  {
    std::lock_guard l(mutex_);
    text = *write_failure_;
  }
  throw Error(fmt::format("tmp write failed: {}", text));
}

} // namespace korvel::sync
