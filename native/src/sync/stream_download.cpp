/*
 * Fetches one HTTP body into a target file and renames it into place once its status, size and
 * hash have passed. The head callback creates the sink and the chunk callback feeds it; both share
 * `sink` and `received` with the code after the transfer. That code must call finish(), compare
 * the digest, and only then commit().
 */
#include "sync/stream_download.hpp"

#include "mirror/atomic_write.hpp"
#include "sync/download_sink.hpp"
#include "sync/endpoint.hpp"
#include "sync/http_transfer.hpp"

#include <fmt/format.h>

#include <memory>

namespace korvel::sync {
namespace {

// libcurl's receive buffer for a download (its default is 16 KiB): fewer, larger
// chunks for bodies that run to gigabytes.
constexpr long kDownloadBuffer = 512 * 1024;

} // namespace

std::uint64_t stream_download(const std::string& address, const std::filesystem::path& root,
                              const std::filesystem::path& target, const std::string& expected,
                              std::uint64_t max_bytes) {
  std::unique_ptr<DownloadSink> sink;
  std::uint64_t received = 0;

  // Must run before on_chunk, which uses `sink` without a null check. A status outside 200 to 299
  // throws before a folder or file is made.
  auto on_head = [&](long status) {
    if (status < 200 || status > 299) throw Error(fmt::format("HTTP {}", status_text(status)));
    mirror::create_dirs_beneath(root, target.parent_path());
    try {
      sink = std::make_unique<DownloadSink>(std::make_unique<mirror::AtomicWriter>(root, target));
    } catch (const std::exception& e) { throw Error(fmt::format("tmp create failed: {}", e.what())); }
    return true;
  };
  auto on_chunk = [&](std::string_view chunk) {
    received += chunk.size();
    // Checked before the append, so excess bytes do not reach the sink: with max_bytes 100, chunks
    // of 60 and 40 pass, and one more byte throws at 101.
    if (received > max_bytes)
      throw Error(fmt::format("stream error: the body is larger than the announced {} bytes", max_bytes));
    sink->append(chunk); // hashed and written by the sink's workers
  };

  try {
    http_get(address, on_head, on_chunk, kDownloadBuffer);
  } catch (const TransferError& e) {
    switch (e.stage()) {
      case TransferError::Stage::Request: throw Error(fmt::format("request failed: {}", e.what()));
      case TransferError::Stage::Stream: throw Error(fmt::format("stream error: {}", e.what()));
      case TransferError::Stage::Local: throw Error(e.what());
    }
  }
  if (!sink) { // an empty answer still creates the (empty) file
    // 200 passes the status check, so this just creates the sink; `expected` must then be the hash
    // of zero bytes.
    on_head(200);
  }
  const std::string digest = sink->finish();
  if (digest != expected) throw Error(fmt::format("hash mismatch: expected {}, got {}", expected, digest));
  try {
    sink->commit();
  } catch (const std::exception& e) { throw Error(fmt::format("rename failed: {}", e.what())); }
  return received;
}

} // namespace korvel::sync
