#pragma once
// The page's own saves and deletes of a game's files, on their way to the cloud.
#include "commands/mirror_context.hpp"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace korvel::commands {

boost::asio::awaitable<void> push_local_edit(const MirrorContext& m, const std::string& game_id,
                                             const std::string& request_id, const std::string& path,
                                             std::string_view content, const std::string& encoding,
                                             const std::optional<std::string>& expected_hash);

boost::asio::awaitable<void> delete_local_file(const MirrorContext& m, const std::string& game_id,
                                               const std::string& request_id, const std::string& path,
                                               const std::optional<std::string>& expected_hash);

} // namespace korvel::commands
