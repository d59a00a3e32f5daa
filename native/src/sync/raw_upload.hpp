#pragma once
// Raw uploads of large mirror files over the data plane (files above the inline limit
// of a WebSocket message).
#include "sync/endpoint.hpp"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace korvel::sync {
class SyncManager;

// The upload address: "{base}/sync/{game}/raw?path=...&token=..." then
// "&storage_backend=..." and "&expected_hash=..." when present, every value
// percent-encoded so a '#', '+' or '&' reaches the server as itself.
std::string raw_upload_address(const SyncEndpoint& endpoint, std::string_view engine_game_name,
                               std::string_view wire_path, const std::optional<std::string>& expected_hash);

// Streams the regular file `wire_path` below `root` (never through a symbolic link) as
// the body of a PUT to `address` and answers the server's new content hash. Throws
// korvel::Error with the user-facing text ("{} does not exist locally", "open failed:
// ...", "upload failed: ...", "bad upload response: ...", "conflict: HTTP 409 Conflict:
// ...", "HTTP 500 Internal Server Error: ..."). Logs the start line with `game_id`.
// Blocking: run it on the transfer pool.
std::string put_raw_file(const std::string& address, const std::filesystem::path& root, std::string_view wire_path,
                         const std::string& game_id);

// The refusal text of a non-2xx answer: "{code}: HTTP {status}: {text}" or
// "HTTP {status}: {text}", with the first 300 characters of the decoded body.
std::string refusal_text(long status, std::string_view body, std::string_view content_type);

// The data-plane part of a raw upload: finds the game's running session ("No active
// sync session for {}"), derives the address from its current URL, streams the file
// and records the answered hash as known. Answers the new content hash.
boost::asio::awaitable<std::string> upload_raw(SyncManager& manager, const std::string& game_id,
                                               const std::string& path,
                                               const std::optional<std::string>& expected_hash);

} // namespace korvel::sync
