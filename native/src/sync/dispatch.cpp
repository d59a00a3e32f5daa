#include "sync/dispatch.hpp"

#include "core/app.hpp"
#include "core/log.hpp"
#include "store/store.hpp"
#include "sync/events.hpp"
#include "sync/file_ref_download.hpp"
#include "sync/mirror_fetches.hpp"
#include "sync/session_shared.hpp"

namespace korvel::sync {

namespace {
template <class F>
void ignore_failure(F&& fn) {
  try {
    fn();
  } catch (...) {
    // The manifest or the link keeps its old value; the event still goes out.
  }
}
} // namespace

void dispatch_server_message(App& app, const std::shared_ptr<SessionShared>& shared, protocol::ServerMessage message,
                             const std::shared_ptr<store::Store>& store) {
  const std::string& game_id = shared->game_id;
  if (std::holds_alternative<protocol::Unknown>(message)) {
    log::get("korvel::sync")->debug("[sync] unknown server message variant \u2014 ignored");
    return;
  }
  auto& fetches = MirrorFetches::shared();
  // The answer to a fetch the core writes itself goes to that fetch, not the page.
  if (fetches.take_answer(game_id, message)) return;
  // A change the cloud announces makes content fetched before it stale.
  if (auto* patch = std::get_if<protocol::Patch>(&message)) fetches.bump(game_id, patch->path);
  else if (auto* gone = std::get_if<protocol::Delete>(&message)) fetches.bump(game_id, gone->path);
  if (auto* ref = std::get_if<protocol::FileRef>(&message)) {
    spawn_file_ref_download(app, shared, store, std::move(*ref));
    return;
  }
  if (std::holds_alternative<protocol::SnapshotComplete>(message)) {
    ignore_failure([&] { store->touch_synced(game_id); });
  } else if (auto* ack = std::get_if<protocol::Ack>(&message)) {
    ignore_failure([&] {
      if (ack->new_hash) store->set_synced_hash(game_id, ack->path, *ack->new_hash);
      else store->forget_synced(game_id, ack->path);
    });
  }
  std::string event = "sync://" + std::string(protocol::tag_of(message));
  emit_enveloped(app, event, game_id, protocol::record_to_json(message));
}

} // namespace korvel::sync
