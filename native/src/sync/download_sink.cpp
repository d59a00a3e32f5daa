#include "sync/download_sink.hpp"

#include "core/error.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace korvel::sync {
namespace {

// 8 blocks of 1 MiB: enough for the three threads to run apart for a while, little
// memory. Write-back is started every 8 MiB.
constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kBlocks = 8;
constexpr std::uint64_t kWriteBackEvery = 8;

} // namespace

DownloadSink::DownloadSink(std::unique_ptr<mirror::AtomicWriter> file) : file_(std::move(file)), blocks_(kBlocks) {}

DownloadSink::~DownloadSink() { stop_workers(); }

void DownloadSink::append(std::string_view bytes) {
  while (!bytes.empty()) {
    Block& b = filling();
    if (!b.data) b.data = std::make_unique_for_overwrite<char[]>(kBlockSize);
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
      write_block(b);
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
    const Block& b = blocks_[written_ % blocks_.size()];
    const bool write_back = (written_ + 1) % kWriteBackEvery == 0;
    l.unlock();
    write_block(b);
    if (write_back && !write_failure_) {
      try {
        file_->write_back();
      } catch (const std::exception& e) {
        std::lock_guard failed(mutex_);
        write_failure_ = e.what();
      }
    }
    l.lock();
    if (write_failure_) {
      changed_.notify_all();
      return;
    }
    ++written_;
    changed_.notify_all();
  }
}

// Runs on one thread at a time (the writer, or the caller when there is none).
void DownloadSink::write_block(const Block& block) {
  try {
    file_->write(std::string_view(block.data.get(), block.size));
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
