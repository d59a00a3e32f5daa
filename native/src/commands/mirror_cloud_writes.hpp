#pragma once
// The cloud's changes applied to a game's mirror folder: its writes, its deletes and
// the files the core fetches from the session itself.
#include "commands/mirror_context.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace korvel::commands {

struct MirrorWriteResult {
  bool wrote = false;
  std::optional<std::string> skipped_reason; // "protected_path", "hash_match", "unsupported_name"
};

// What fetch_local_mirror_file did: skipped_reason as for a write, or "stale" (the path
// changed while the content was on its way: it is not written), "by_reference" (the
// cloud sent no content but a download address) or "truncated" (the cloud sent part of
// the content only: it is not written). content_hash: what the file holds now, when
// that is the cloud's content.
struct MirrorFetchResult {
  bool wrote = false;
  std::optional<std::string> skipped_reason;
  std::optional<std::string> content_hash;
};

boost::json::value to_json(const MirrorWriteResult& r);
boost::json::value to_json(const MirrorFetchResult& r);

boost::asio::awaitable<MirrorWriteResult> write_local_mirror_file(const MirrorContext& m, const std::string& game_id,
                                                                  const std::string& path, std::string_view content,
                                                                  const std::string& encoding,
                                                                  const std::string& content_hash);

boost::asio::awaitable<void> delete_local_mirror_file(const MirrorContext& m, const std::string& game_id,
                                                      const std::string& path);

// Fetches the file from the game's session and writes it into the mirror folder, never
// over a newer change of the path: content whose hash is not `cloud_hash` is not
// written, nor is content that a newer fetch, a save, a delete, a change announced by
// the cloud or a change of the file on disk overtook while it was on its way. Throws
// "{code}: {message}" when the cloud answers with an error, "get_file timed out", or
// the session's and the write's errors.
boost::asio::awaitable<MirrorFetchResult> fetch_local_mirror_file(const MirrorContext& m, const std::string& game_id,
                                                                  const std::string& path,
                                                                  const std::string& cloud_hash);

} // namespace korvel::commands
