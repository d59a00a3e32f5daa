#pragma once
// The sync engine's event records and how they are emitted. Per-game events carry
// EventEnvelope {game_id, payload}; the four connection-state events carry only
// {game_id}. A failed emission is ignored by every emitter.
#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {
class App;
}

namespace korvel::sync {

inline constexpr std::string_view kConnected = "sync://connected";
inline constexpr std::string_view kDisconnected = "sync://disconnected";
inline constexpr std::string_view kAuthExpired = "sync://auth_expired";
inline constexpr std::string_view kDegraded = "sync://degraded";
inline constexpr std::string_view kError = "sync://error";
inline constexpr std::string_view kFileMirrored = "sync://file_mirrored";
inline constexpr std::string_view kKeptLocalCopy = "sync://kept_local_copy";

struct FileMirrored {
  std::string request_id;
  std::string path;
  std::string content_hash;
  uint64_t size = 0;
  bool ok = false;
  std::optional<std::string> error; // written as null when none
};

struct KeptLocalCopy {
  std::string path;
  std::string copy_path;
};

boost::json::object to_json(const FileMirrored& r);
boost::json::object to_json(const KeptLocalCopy& r);
// {game_id, payload}
boost::json::object envelope(std::string_view game_id, boost::json::object payload);

// The connection-state events: {game_id}, no envelope.
void emit_status(App& app, std::string_view event, std::string_view game_id);
// A per-game event in its envelope.
void emit_enveloped(App& app, std::string_view event, std::string_view game_id, boost::json::object payload);

void emit_kept_local_copy(App& app, std::string_view game_id, std::string_view path, std::string_view copy_path);
void emit_file_mirrored(App& app, std::string_view game_id, const FileMirrored& record);

} // namespace korvel::sync
