#pragma once
// What a game's mirror folder holds: a file's content and hashes, and the mirror
// pass's decision for one file.
#include "commands/mirror_context.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::commands {

struct MirrorFileAction {
  std::string action; // "in_sync", "download", "upload"
  std::optional<uint64_t> local_size;
};

struct ReadLocalFileResponse {
  std::string path;
  boost::json::string content; // the answer's own string: a whole file is not copied into it
  std::string encoding;        // "utf-8" or "base64"
  std::string content_hash;
  uint64_t size = 0;
  bool is_binary = false;
};

boost::json::value to_json(const MirrorFileAction& a);
boost::json::value to_json(ReadLocalFileResponse r);

boost::asio::awaitable<ReadLocalFileResponse> read_local_file(const StoreContext& m, const std::string& game_id,
                                                              const std::string& path);

boost::asio::awaitable<MirrorFileAction> mirror_file_action(const MirrorContext& m, const std::string& game_id,
                                                            const std::string& path, const std::string& cloud_hash);

boost::asio::awaitable<std::optional<std::string>> hash_local_mirror_file(const StoreContext& m,
                                                                          const std::string& game_id,
                                                                          const std::string& path);

// The most paths one `hash_local_mirror_file` call with {paths} takes.
inline constexpr std::size_t kMaxHashBatch = 10000;

// The hashes of many files in one call, in the order of `paths`: null for a file that
// is not there, is no regular file, cannot be read or has a name the mirror refuses.
// Throws only for the game itself (not linked) or more than kMaxHashBatch paths.
boost::asio::awaitable<std::vector<std::optional<std::string>>> hash_local_mirror_files(const StoreContext& m,
                                                                                        const std::string& game_id,
                                                                                        std::vector<std::string> paths);

} // namespace korvel::commands
