#pragma once
#include "main/dispatcher.hpp"
#include "updater/updater.hpp"

#include <map>
#include <mutex>
#include <string_view>

namespace korvel::updater {

inline constexpr std::string_view kDownloadEvent = "updater://download";

// The offers of this run by handle, with their downloaded packages. Managed state,
// made on the first updater command (or registered beforehand by tests).
class UpdaterState {
public:
  explicit UpdaterState(UpdaterConfig config) : updater(std::move(config)) {}
  const Updater updater;
  std::mutex install_mutex;

  int64_t keep(Offer offer);
  Offer offer(int64_t rid) const; // throws korvel::Error for an unknown handle
  void set_package(int64_t rid, std::string file);
  std::string package(int64_t rid) const;

private:
  mutable std::mutex mutex_;
  int64_t next_rid_ = 1;
  std::map<int64_t, std::pair<Offer, std::string>> offers_;
};

void register_updater_commands(main::Dispatcher& d);

} // namespace korvel::updater
