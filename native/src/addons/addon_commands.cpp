// The add-on commands the page calls through the bridge: application identity, the
// process, opening outside links, event subscriptions and the launch links. Each is
// reached only after the dispatcher checked the main window's grants.
#include "addons/addon_commands.hpp"

#include "addons/deep_links.hpp"
#include "addons/process_control.hpp"
#include "core/error.hpp"
#include "desktop/shell.hpp"
#include "main/app_context.hpp"

namespace korvel::addons {
namespace bj = boost::json;
using main::CommandContext;

namespace {

using Awaitable = boost::asio::awaitable<bj::value>;

Awaitable app_name(CommandContext&) { co_return bj::value(main::app_context().package.name); }
Awaitable app_version(CommandContext&) { co_return bj::value(main::app_context().config.version); }
Awaitable app_identifier(CommandContext&) { co_return bj::value(main::app_context().config.identifier); }

// ProcessControl is optional state, so its absence becomes an error answered to the page, not a
// null dereference in exit or restart.
std::shared_ptr<ProcessControl> process_control(CommandContext& ctx) {
  auto control = ctx.app().state().try_get<ProcessControl>();
  if (!control) throw Error("this program cannot be restarted or ended from the page");
  return control;
}

Awaitable process_exit(CommandContext& ctx) {
  const int64_t code = ctx.opt_int("code").value_or(0);
  // An exit status holds eight bits on Linux: 256 would come out as 0 and look like success. The
  // check runs on the 64-bit value, before the narrowing cast; a missing code means 0.
  if (code < 0 || code > 255) throw Error("invalid argument code of command plugin:process|exit: out of range");
  process_control(ctx)->exit(static_cast<int>(code));
  co_return nullptr;
}

Awaitable process_restart(CommandContext& ctx) {
  process_control(ctx)->restart();
  co_return nullptr;
}

Awaitable shell_open(CommandContext& ctx) {
  // The URL is parsed before anything is opened, so a parse error ends the command there.
  co_await desktop::open_checked_url(ctx.app(), desktop::parse_external_url(ctx.str("path")));
  co_return nullptr;
}

Awaitable event_listen(CommandContext& ctx) {
  // Shared by all event names and page loads, so an id is not handed out twice in one run.
  static std::atomic<int64_t> next_id{1};
  const std::string event = ctx.str("event");
  // Listening also flushes the links that waited, so their events are emitted before this command
  // answers with its id. Other event names only get an id.
  if (event == kNewUrlEvent) ctx.state<DeepLinks>("deepLinks")->page_listens(ctx.app());
  co_return bj::value(next_id++);
}

Awaitable event_unlisten(CommandContext& ctx) {
  // Subscriptions are counted by event name, so each unlisten of the new-URL event takes one off
  // the count, whatever id it was given.
  const std::string event = ctx.str("event");
  if (event == kNewUrlEvent) ctx.state<DeepLinks>("deepLinks")->page_unlistens();
  co_return nullptr;
}

Awaitable deep_link_current(CommandContext& ctx) { co_return ctx.state<DeepLinks>("deepLinks")->current(); }

} // namespace

void register_addon_commands(main::Dispatcher& d) {
  // The lambda looks the context up at each call, so a grant is judged by the state at that
  // moment, not at registration.
  d.set_grant_check([](std::string_view key, std::string_view window, bool local) {
    return main::app_context().allows(key, window, local);
  });
  d.set_addon("plugin:app|name", app_name);
  d.set_addon("plugin:app|version", app_version);
  d.set_addon("plugin:app|identifier", app_identifier);
  d.set_addon("plugin:process|exit", process_exit);
  d.set_addon("plugin:process|restart", process_restart);
  d.set_addon("plugin:shell|open", shell_open);
  d.set_addon("plugin:event|listen", event_listen);
  d.set_addon("plugin:event|unlisten", event_unlisten);
  d.set_addon("plugin:deep-link|get_current", deep_link_current);
}

} // namespace korvel::addons
