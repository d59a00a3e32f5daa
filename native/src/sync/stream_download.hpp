#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace korvel::sync {

// Downloads `address` into the mirror file `target` (below `root`, never through a
// symbolic link) via its temporary sibling: the body is hashed and written while it
// streams (sync/download_sink.hpp), must not exceed `max_bytes`, must hash to
// `expected`, and is fsync'ed before it is renamed over the target. On any failure
// the target is untouched and no temporary file remains. Returns the number of bytes
// written; throws korvel::Error with the user-facing text ("request failed: ...",
// "HTTP 404 Not Found", "tmp create failed: ...", "stream error: ...", "tmp write
// failed: ...", "hash mismatch: expected X, got Y", "rename failed: ..."). Blocking:
// run it on the transfer pool.
std::uint64_t stream_download(const std::string& address, const std::filesystem::path& root,
                              const std::filesystem::path& target, const std::string& expected,
                              std::uint64_t max_bytes);

} // namespace korvel::sync
