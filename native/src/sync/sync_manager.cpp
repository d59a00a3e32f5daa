/*
 * Keeps a locked map from game id to session handle and routes each call to the game's session
 * through it. A start builds one channel, gives it to the spawned session and keeps the sending
 * ends in the map. Outbound messages go into that channel under the lock; a message no session
 * takes is either reported as an error or written to the store's outbox. The URL and engine live
 * in a SessionShared object that the manager and the session both hold.
 */
#include "sync/sync_manager.hpp"

#include "core/app.hpp"
#include "core/base64.hpp"
#include "core/error.hpp"
#include "core/log.hpp"
#include "store/store.hpp"

namespace korvel::sync {

SyncManager::SyncManager(std::shared_ptr<store::Store> store) : store_(std::move(store)) {}

void SyncManager::start(App& app, const std::string& game_id, const std::string& engine_game_name,
                        const std::filesystem::path& local_root, const std::string& url, mirror::EngineKind engine,
                        std::shared_ptr<watcher::KnownHashes> known) {
  // Ends the old session before the new one is spawned, so the two do not overlap by way of this
  // call.
  stop(game_id);
  auto channel = std::make_shared<SessionChannel>();
  QueueSender tx(channel);
  StopSender stop_sender(channel);
  auto shared = std::make_shared<SessionShared>(game_id, engine_game_name, local_root, std::move(known), url, engine);

  SessionArgs args;
  // A plain pointer: nothing here keeps the App alive for the session.
  args.app = &app;
  args.shared = shared;
  args.channel = channel;
  args.store = store_;
  // Copies the optional and releases the lock at the end of this statement, so a later timing
  // change affects later starts only.
  auto timing = *timing_.lock();
  if (timing) {
    args.timing = *timing;
  } else {
    args.timing.ws = default_ws_settings();
  }
  spawn_session(std::move(args));

  SessionHandle handle{std::move(stop_sender), std::move(tx), std::move(shared)};
  // Declared outside the lock's scope, so the displaced handle is stopped and destroyed after the
  // map is unlocked.
  std::optional<SessionHandle> displaced;
  {
    auto sessions = sessions_.lock();
    auto it = sessions->find(game_id);
    if (it != sessions->end()) {
      displaced = std::move(it->second);
      it->second = std::move(handle);
    } else {
      sessions->emplace(game_id, std::move(handle));
    }
  }
  // Another start of the same game ran in between: its session ends here.
  if (displaced && displaced->stop) displaced->stop->send();
}

void SyncManager::stop(const std::string& game_id) {
  // Outlives the lock below, so the rest of the handle, with its queue sender, is destroyed after
  // the map is unlocked. A game without a session is a plain return.
  std::optional<SessionHandle> removed;
  {
    auto sessions = sessions_.lock();
    auto it = sessions->find(game_id);
    if (it == sessions->end()) return;
    removed = std::move(it->second);
    sessions->erase(it);
    if (removed->stop) {
      removed->stop->send();
      removed->stop.reset();
    }
  }
}

// Failures are thrown only after the map's lock is released: an exception leaving
// a held Guarded lock would poison it for every later caller.
void SyncManager::send(const std::string& game_id, protocol::ClientMessage message) {
  bool found = false, taken = false;
  {
    auto sessions = sessions_.lock();
    auto it = sessions->find(game_id);
    if (it != sessions->end()) {
      found = true;
      // False means the handle is still in the map but its channel no longer accepts messages,
      // which gives a different error from a missing session.
      taken = it->second.tx.send(std::move(message));
    }
  }
  if (!found) throw Error("No active sync session for " + game_id);
  if (!taken) throw Error("Sync session is closed");
}

// The message is copied only when a session is there to take it: with none (the
// usual case of an outbox row) a whole file's content is not copied for nothing.
void SyncManager::send_or_queue(const std::string& game_id, protocol::ClientMessage message) {
  bool taken = false;
  {
    auto sessions = sessions_.lock();
    auto it = sessions->find(game_id);
    if (it != sessions->end()) taken = it->second.tx.send(message);
  }
  // Reached both with no session and with one that refused the message. It runs after the lock is
  // gone, so a slow or failing store does not hold up or poison the map.
  if (!taken) persist_to_outbox(*store_, game_id, message);
}

mirror::RuleSet SyncManager::rule_set(const std::string& game_id) {
  auto sessions = sessions_.lock();
  auto it = sessions->find(game_id);
  // With no session the engine is unknown here, so callers get Union.
  if (it == sessions->end()) return mirror::RuleSet::Union;
  return mirror::rule_set_of(it->second.shared->engine);
}

// The returned pointer keeps the shared state alive even if the session is stopped meanwhile; null
// means no session.
std::shared_ptr<SessionShared> SyncManager::session_shared(const std::string& game_id) {
  auto sessions = sessions_.lock();
  auto it = sessions->find(game_id);
  return it == sessions->end() ? nullptr : it->second.shared;
}

void SyncManager::update_url(const std::string& game_id, std::string new_url) {
  bool found = false;
  {
    auto sessions = sessions_.lock();
    auto it = sessions->find(game_id);
    if (it != sessions->end()) {
      found = true;
      // Changes the URL inside the shared object, so holders of a session_shared() pointer see it
      // at their next url() call. The log line names only the game, because the URL's query holds
      // the token.
      it->second.shared->replace_url(std::move(new_url));
      log::get("korvel::sync")->info("[sync] updated ws url (token refresh) for game={}", game_id);
    }
  }
  if (!found) throw Error("No active sync session for " + game_id);
}

void SyncManager::set_session_timing_for_testing(SessionTiming timing) { *timing_.lock() = timing; }

void persist_to_outbox(store::Store& store, const std::string& game_id, const protocol::ClientMessage& message) {
  if (auto* put = std::get_if<protocol::PutFile>(&message)) {
    if (put->encoding == protocol::Encoding::Base64) {
      // The outbox row holds the decoded bytes, with "base64" kept beside them as the encoding.
      // Bad input throws before a row is added.
      auto bytes = base64::decode(put->content);
      if (!bytes) throw Error("bad base64 in outbox: Invalid input");
      store.enqueue_outbox(game_id, "put", put->path, std::string("base64"), std::move(*bytes), put->expected_hash);
    } else {
      store.enqueue_outbox(game_id, "put", put->path, std::string("utf-8"), put->content, put->expected_hash);
    }
  } else if (auto* del = std::get_if<protocol::DeleteFile>(&message)) {
    store.enqueue_outbox(game_id, "delete", del->path, std::nullopt, std::nullopt, del->expected_hash);
  }
}

} // namespace korvel::sync
