#include "main/command_table.hpp"

#include "desktop/notifications.hpp"
#include "desktop/shell.hpp"
#include "desktop/view_actions.hpp"

namespace korvel::desktop {
namespace bj = boost::json;
using main::CommandContext;

namespace {

boost::asio::awaitable<bj::value> notify(CommandContext& ctx) {
  std::string title = ctx.str("title");
  std::string body = ctx.str("body");
  std::optional<std::string> path = ctx.opt_str("path");
  App& app = ctx.app();
  // Showing talks to the notification service and may wait on the UI thread: keep it
  // off the command workers. (The job is a named local: GCC 12 double-destroys lambda
  // temporaries inside a co_await expression.)
  auto job = [&app, title = std::move(title), body = std::move(body), path = std::move(path)] {
    return desktop_notify(app, title, body, path);
  };
  bool shown = co_await app.runtime().run_blocking(std::move(job));
  co_return shown;
}

boost::asio::awaitable<bj::value> open_external(CommandContext& ctx) {
  co_await open_checked_url(ctx.app(), parse_external_url(ctx.str("url")));
  co_return nullptr;
}

boost::asio::awaitable<bj::value> view_action(CommandContext& ctx) {
  const std::string action = ctx.str("action");
  run_view_action(ctx.app(), action);
  co_return nullptr;
}

} // namespace

void register_desktop_commands(main::Dispatcher& d) {
  d.set("desktop_notify", notify);
  d.set("desktop_open_external", open_external);
  d.set("desktop_view_action", view_action);
}

} // namespace korvel::desktop
