/*
 * Keeps one entry per wire path: an optional hash shared by every game, and per-game overrides on
 * top. Writers change these layers under the table's lock. Reads go through lookup, where a game's
 * override wins, and get a copy that stays valid after the lock is released.
 */
#include "watcher/known_hashes.hpp"

namespace korvel::watcher {

void KnownHashes::set(std::string_view game_id, std::string_view wire_path, std::string hash) {
  auto table = table_.lock();
  auto& entry = (*table)[std::string(wire_path)];
  entry.per_game.insert_or_assign(std::string(game_id), std::optional<std::string>(std::move(hash)));
}

void KnownHashes::forget(std::string_view game_id, std::string_view wire_path) {
  auto table = table_.lock();
  auto it = table->find(wire_path);
  if (it == table->end()) return;
  auto& entry = it->second;
  if (entry.every_game) {
    // Hide the every-game hash for this game only.
    entry.per_game.insert_or_assign(std::string(game_id), std::nullopt);
    return;
  }
  if (auto g = entry.per_game.find(game_id); g != entry.per_game.end()) entry.per_game.erase(g);
  // An entry with neither a shared hash nor an override says nothing, so it is removed and
  // forgotten paths do not pile up.
  if (entry.per_game.empty()) table->erase(it);
}

void KnownHashes::set_in_every_game(std::string_view wire_path, std::string hash) {
  auto table = table_.lock();
  auto& entry = (*table)[std::string(wire_path)];
  entry.every_game = std::move(hash);
  // Overrides go too, including the empty ones left by forget: a game that had forgotten the path
  // sees the new hash.
  entry.per_game.clear();
}

void KnownHashes::forget_in_every_game(std::string_view wire_path) {
  auto table = table_.lock();
  if (auto it = table->find(wire_path); it != table->end()) table->erase(it);
}

std::optional<std::string> KnownHashes::lookup(const Entry& e, std::string_view game_id) {
  if (auto g = e.per_game.find(game_id); g != e.per_game.end()) return g->second;
  return e.every_game;
}

std::optional<std::string> KnownHashes::get(std::string_view game_id, std::string_view wire_path) {
  auto table = table_.lock();
  auto it = table->find(wire_path);
  if (it == table->end()) return std::nullopt;
  return lookup(it->second, game_id);
}

bool KnownHashes::matches(std::string_view game_id, std::string_view wire_path, std::string_view hash) {
  auto known = get(game_id, wire_path);
  return known && *known == hash;
}

} // namespace korvel::watcher
