// The updater's add-on commands. A check answers the offer with a handle (`rid`);
// download, install and download_and_install take that handle. Download progress
// goes to the page as "updater://download" events {rid, event, data} with the events
// "Started" {contentLength}, "Progress" {chunkLength} and "Finished".
#include "updater/updater_commands.hpp"

#include "core/error.hpp"
#include "core/log.hpp"
#include "main/app_context.hpp"

#include <map>
#include <mutex>

namespace korvel::updater {
namespace bj = boost::json;
using main::CommandContext;

namespace {

using Awaitable = boost::asio::awaitable<bj::value>;

// The state is made on first use, since its configuration needs the data folder that the folders
// port supplies.
std::shared_ptr<UpdaterState> state_of(CommandContext& ctx) {
  if (auto s = ctx.app().state().try_get<UpdaterState>()) return s;
  auto folders = ctx.app().ports().folders;
  if (!folders) throw Error("the updater is not available in this program");
  auto made = std::make_shared<UpdaterState>(updater_config(main::app_context(), folders->data_dir()));
  ctx.app().state().manage(made); // a concurrent first call may win: use whichever is registered
  // Handles from one state mean nothing to another, so concurrent first callers must end up with
  // the same one.
  return ctx.app().state().try_get<UpdaterState>();
}

int64_t rid_of(CommandContext& ctx) {
  auto rid = ctx.opt_int("rid");
  if (!rid) throw Error("command " + ctx.command() + " missing required key rid");
  return *rid;
}

void emit_progress(App& app, int64_t rid, const char* event, bj::object data) {
  app.emit(kDownloadEvent, bj::object{{"rid", rid}, {"event", event}, {"data", std::move(data)}});
}

Awaitable check(CommandContext& ctx) {
  auto state = state_of(ctx);
  auto job = [state] { return state->updater.check(); };
  std::optional<Offer> offer = co_await ctx.app().runtime().run_blocking(std::move(job));
  // No update answers null and keeps no handle, so the page tells the two cases apart by null.
  if (!offer) co_return nullptr;
  const int64_t rid = state->keep(*offer);
  co_return bj::object{{"rid", rid},
                       {"version", offer->version},
                       {"currentVersion", state->updater.config().current_version},
                       {"date", offer->date},
                       {"body", offer->notes}};
}

// The offer is copied out before the job starts, so the transfer runs without holding the state's
// lock, and an unknown rid fails before any request. The path is recorded only after the download
// has returned, so a failed one leaves the handle as it was.
Awaitable download(CommandContext& ctx) {
  auto state = state_of(ctx);
  const int64_t rid = rid_of(ctx);
  const Offer offer = state->offer(rid);
  App& app = ctx.app();
  auto job = [state, offer, rid, &app] {
    auto file = state->updater.download(
        offer,
        [&](uint64_t total) {
          emit_progress(app, rid, "Started", {{"contentLength", total}});
        },
        [&](uint64_t chunk) {
          emit_progress(app, rid, "Progress", {{"chunkLength", chunk}});
        });
    emit_progress(app, rid, "Finished", {});
    return file.string();
  };
  std::string file = co_await app.runtime().run_blocking(std::move(job));
  state->set_package(rid, file);
  co_return nullptr;
}

Awaitable install(CommandContext& ctx) {
  auto state = state_of(ctx);
  const int64_t rid = rid_of(ctx);
  const Offer offer = state->offer(rid);
  // Throws when no download has been recorded for this handle, so install cannot run ahead of
  // download.
  const std::string package = state->package(rid);
  auto job = [state, offer, package] {
    std::lock_guard lock(state->install_mutex); // one installation at a time
    state->updater.install(offer, package);
    return 0;
  };
  co_await ctx.app().runtime().run_blocking(std::move(job));
  co_return nullptr;
}

// Both steps read the same rid from ctx, and the file path passes between them through the state.
// A failed download throws out of the first co_await, so install is not reached.
Awaitable download_and_install(CommandContext& ctx) {
  co_await download(ctx);
  co_return co_await install(ctx);
}

} // namespace

// Handles count up from 1 and are not reused: a second check gets 2 while the offer under 1 stays
// usable. The empty text stored beside the offer means not downloaded yet.
int64_t UpdaterState::keep(Offer offer) {
  std::lock_guard lock(mutex_);
  const int64_t rid = next_rid_++;
  offers_[rid] = {std::move(offer), ""};
  return rid;
}

// Answers a copy, so the caller can go on using it after the lock is released.
Offer UpdaterState::offer(int64_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = offers_.find(rid);
  if (it == offers_.end()) throw Error("no update with this handle; check for updates again");
  return it->second.first;
}

// An unknown handle is ignored here, while offer and package throw for it.
void UpdaterState::set_package(int64_t rid, std::string file) {
  std::lock_guard lock(mutex_);
  if (auto it = offers_.find(rid); it != offers_.end()) it->second.second = std::move(file);
}

std::string UpdaterState::package(int64_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = offers_.find(rid);
  if (it == offers_.end()) throw Error("no update with this handle; check for updates again");
  if (it->second.second.empty()) throw Error("the update has not been downloaded yet");
  return it->second.second;
}

void register_updater_commands(main::Dispatcher& d) {
  d.set_addon("plugin:updater|check", check);
  d.set_addon("plugin:updater|download", download);
  d.set_addon("plugin:updater|install", install);
  d.set_addon("plugin:updater|download_and_install", download_and_install);
}

} // namespace korvel::updater
