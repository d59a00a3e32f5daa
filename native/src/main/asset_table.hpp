#pragma once
// The table of embedded web assets: every file of the web bundle, brotli-compressed,
// with its content type, plus the script hashes the security policy lists. The build's
// asset tool writes the table with `build_asset_table`; the program reads it in place
// (in read-only data) with `AssetTable::parse`. Depends on the standard library,
// brotli, OpenSSL and the header-only error base only, because the build tool compiles
// it too.
//
// Layout, little-endian, every string as u32 length + bytes:
//   "KVASSET1"
//   u32 entries; per entry (sorted by key bytes): key, content type, u64 plain size, data
//   u32 global script hashes; each a string
//   u32 pages; per page (sorted by key): key, u32 count, that many hash strings
#include "core/error.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::main {

struct AssetEntry {
  std::string_view key;          // "/index.html", "/assets/index-1a2b3c4d.js", ...
  std::string_view content_type; // decided at build time from the file itself
  std::string_view data;         // brotli-compressed bytes
  uint64_t plain_size = 0;       // size after decompression
};

struct PageHashes {
  std::string_view key;
  std::vector<std::string_view> hashes; // inline scripts in document order
};

class AssetTable {
public:
  // Reads a table in place; the bytes must outlive the table. nullopt when malformed.
  static std::optional<AssetTable> parse(std::string_view blob);
  // Same, keeping its own copy of the bytes (tests, tools).
  static std::optional<AssetTable> parse_owned(std::string blob);

  // Exact match of the whole key; nullptr when absent.
  const AssetEntry* find(std::string_view key) const;
  // The hashes of every embedded script file ("'sha256-...'").
  const std::vector<std::string_view>& global_script_hashes() const { return global_; }
  // The inline-script hashes of one page; empty for a page without inline scripts.
  const std::vector<std::string_view>& page_script_hashes(std::string_view key) const;
  const std::vector<AssetEntry>& entries() const { return entries_; }

private:
  std::shared_ptr<const std::string> owned_;
  std::vector<AssetEntry> entries_;
  std::vector<std::string_view> global_;
  std::vector<PageHashes> pages_;
};

// Decompresses one entry; nullopt when its data is corrupt (brotli refuses it or the
// size differs from the recorded one).
std::optional<std::string> decompress_entry(const AssetEntry& entry);

// One file of the bundle: its key ("/" + path inside the bundle) and bytes.
struct BundleFile {
  std::string key;
  std::string bytes;
};

struct TableOptions {
  int text_quality = 11; // brotli quality for compressible files
  int media_quality = 4; // for already-compressed media (fonts, images, video)
  unsigned threads = 0;  // 0 = hardware concurrency
};

// Raised for a file that cannot be embedded (its content type cannot be given).
struct AssetBuildError : Exception {
  using Exception::Exception;
};

// Writes the table for `files`. Deterministic: the same files give byte-identical
// output whatever their order and the thread count.
std::string build_asset_table(std::vector<BundleFile> files, const TableOptions& options = {});

// "'sha256-<base64 of the SHA-256 of bytes>'", the policy's hash-source form.
std::string script_hash(std::string_view bytes);

// The bodies of an HTML page's inline classic scripts (no src attribute), in order.
std::vector<std::string_view> inline_scripts(std::string_view html);

} // namespace korvel::main
