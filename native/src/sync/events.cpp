/*
 * Turns the sync engine's records into JSON objects and passes them to the application's emitter.
 * Per-game events go through emit_enveloped and connection-state events through emit_status; both
 * end in emit_quietly, where an exception from App::emit is dropped, so callers get no sign of
 * whether an event was delivered.
 */
#include "sync/events.hpp"

#include "core/app.hpp"
#include "core/json.hpp"

namespace korvel::sync {
namespace bj = boost::json;

bj::object to_json(const FileMirrored& r) {
  bj::object o;
  o["request_id"] = r.request_id;
  o["path"] = r.path;
  o["content_hash"] = r.content_hash;
  o["size"] = r.size;
  o["ok"] = r.ok;
  o["error"] = json::or_null(r.error);
  return o;
}

bj::object to_json(const KeptLocalCopy& r) {
  bj::object o;
  o["path"] = r.path;
  o["copy_path"] = r.copy_path;
  return o;
}

bj::object envelope(std::string_view game_id, bj::object payload) {
  bj::object o;
  o["game_id"] = game_id;
  o["payload"] = std::move(payload);
  return o;
}

namespace {
void emit_quietly(App& app, std::string_view event, const bj::value& payload) {
  try {
    app.emit(event, payload);
  } catch (...) {
    // A listener that fails must not disturb the session.
  }
}
} // namespace

void emit_status(App& app, std::string_view event, std::string_view game_id) {
  bj::object o;
  o["game_id"] = game_id;
  emit_quietly(app, event, o);
}

void emit_enveloped(App& app, std::string_view event, std::string_view game_id, bj::object payload) {
  emit_quietly(app, event, envelope(game_id, std::move(payload)));
}

void emit_kept_local_copy(App& app, std::string_view game_id, std::string_view path, std::string_view copy_path) {
  // The views are copied into a record that owns its strings, so the JSON is built from the same
  // type and field names that to_json defines for the event.
  emit_enveloped(app, kKeptLocalCopy, game_id, to_json(KeptLocalCopy{std::string(path), std::string(copy_path)}));
}

void emit_file_mirrored(App& app, std::string_view game_id, const FileMirrored& record) {
  emit_enveloped(app, kFileMirrored, game_id, to_json(record));
}

} // namespace korvel::sync
