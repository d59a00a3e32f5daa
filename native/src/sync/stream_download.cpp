#include "sync/stream_download.hpp"

#include "core/sha256.hpp"
#include "mirror/atomic_write.hpp"
#include "sync/endpoint.hpp"
#include "sync/http_transfer.hpp"

#include <fmt/format.h>

#include <memory>

namespace korvel::sync {

std::uint64_t stream_download(const std::string& address, const std::filesystem::path& root,
                              const std::filesystem::path& target, const std::string& expected,
                              std::uint64_t max_bytes) {
  std::unique_ptr<mirror::AtomicWriter> writer;
  Sha256 hash;
  std::uint64_t received = 0;

  auto on_head = [&](long status) {
    if (status < 200 || status > 299) throw Error(fmt::format("HTTP {}", status_text(status)));
    mirror::create_dirs_beneath(root, target.parent_path());
    try {
      writer = std::make_unique<mirror::AtomicWriter>(root, target);
    } catch (const std::exception& e) {
      throw Error(fmt::format("tmp create failed: {}", e.what()));
    }
    return true;
  };
  auto on_chunk = [&](std::string_view chunk) {
    received += chunk.size();
    if (received > max_bytes)
      throw Error(fmt::format("stream error: the body is larger than the announced {} bytes", max_bytes));
    hash.update(chunk);
    try {
      writer->write(chunk);
    } catch (const std::exception& e) {
      throw Error(fmt::format("tmp write failed: {}", e.what()));
    }
  };

  try {
    http_get(address, on_head, on_chunk);
  } catch (const TransferError& e) {
    switch (e.stage()) {
      case TransferError::Stage::Request: throw Error(fmt::format("request failed: {}", e.what()));
      case TransferError::Stage::Stream: throw Error(fmt::format("stream error: {}", e.what()));
      case TransferError::Stage::Local: throw Error(e.what());
    }
  }
  if (!writer) { // an empty answer still creates the (empty) file
    on_head(200);
  }
  const std::string digest = hash.hex();
  if (digest != expected) throw Error(fmt::format("hash mismatch: expected {}, got {}", expected, digest));
  try {
    writer->commit();
  } catch (const std::exception& e) {
    throw Error(fmt::format("rename failed: {}", e.what()));
  }
  return received;
}

} // namespace korvel::sync
