#pragma once
#include "core/app.hpp"
#include "core/error.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json.hpp>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace korvel::main {
namespace bj = boost::json;

// The 28 command names, in the order of the handler list.
inline constexpr std::array<std::string_view, 28> kCommandNames = {"desktop_notify",
                                                                   "desktop_open_external",
                                                                   "desktop_view_action",
                                                                   "reveal_local_folder",
                                                                   "delete_local_mirror_file",
                                                                   "write_local_mirror_file",
                                                                   "fetch_local_mirror_file",
                                                                   "read_local_file",
                                                                   "new_local_files",
                                                                   "mirror_file_action",
                                                                   "hash_local_mirror_file",
                                                                   "mark_known_hash",
                                                                   "delete_local_file",
                                                                   "push_local_edit",
                                                                   "request_file",
                                                                   "push_local_file_raw",
                                                                   "update_sync_url",
                                                                   "stop_sync",
                                                                   "start_sync",
                                                                   "list_synced_games",
                                                                   "get_game_link",
                                                                   "unlink_game",
                                                                   "link_game_to_folder",
                                                                   "select_project_folder",
                                                                   "pick_workspace_folder",
                                                                   "set_workspace_root",
                                                                   "get_workspace_root",
                                                                   "default_workspace_root"};

// Exactly one answer per call: the JSON text of the result, or an error string.
struct CommandAnswer {
  bool ok = false;
  std::string text; // JSON text when ok, the error string otherwise
};

// An answer as both backends send it, to the call whose id has the JSON text `id_json`:
// {"id":<id>,"ok":true,"value":<body>} with `body` JSON text, or
// {"id":<id>,"ok":false,"error":"<body>"} with `body` the error string.
std::string answer_text(const std::string& id_json, bool ok, const std::string& body);

struct RawBytes {
  std::string bytes;
};

struct CommandCall {
  std::string name;
  std::variant<bj::value, RawBytes> payload; // a JSON object, or raw bytes
  std::function<void(CommandAnswer)> respond;
  // Who calls: the window's label and whether its page is served by the app itself.
  // Add-on commands are checked against the grants of exactly this caller.
  std::string window = "main";
  bool local = true;
};

// What a handler sees of its call. Parameters are read in the command's documented
// order; the first one that fails throws the argument error that names it.
class CommandContext {
public:
  CommandContext(App& app, std::string command, std::variant<bj::value, RawBytes> payload)
      : app_(app), command_(std::move(command)), payload_(std::move(payload)) {}

  App& app() { return app_; }
  const std::string& command() const { return command_; }

  // A shared object from the registry; throws the state-not-managed error naming
  // `param` when it is missing.
  template <class T>
  std::shared_ptr<T> state(std::string_view param) {
    auto v = app_.state().try_get<T>();
    if (!v) throw Error(state_missing_text(param));
    return v;
  }

  std::string str(std::string_view key); // required string
  // A required string without a copy, valid while the call runs (file contents).
  std::string_view str_view(std::string_view key);
  std::optional<std::string> opt_str(std::string_view key); // missing or null -> nullopt
  std::vector<std::string> str_array(std::string_view key); // required array of strings
  std::optional<int64_t> opt_int(std::string_view key);     // missing or null -> nullopt

private:
  const bj::value* lookup(std::string_view key); // nullptr when absent
  std::string state_missing_text(std::string_view param) const;

  App& app_;
  std::string command_;
  std::variant<bj::value, RawBytes> payload_;
};

using Handler = std::function<boost::asio::awaitable<bj::value>(CommandContext&)>;

// Whether a page of `window` (served locally or not) may call the add-on command
// `key` ("plugin:<group>|<command>").
using GrantCheck = std::function<bool(std::string_view key, std::string_view window, bool local)>;

inline constexpr std::string_view kAddonPrefix = "plugin:";

// Maps command names to handlers. A name of the 27 whose handler is not installed
// answers "not implemented: <name>".
class Dispatcher {
public:
  Dispatcher();
  void set(std::string_view name, Handler handler);

  // Installs the handler of an add-on command. Every call of it is checked against
  // the grant check first; without a check every add-on call is refused.
  void set_addon(std::string_view key, Handler handler);
  void set_grant_check(GrantCheck check) { grants_ = std::move(check); }

  // Starts the handler of `call` as a task of its own and answers through
  // `call.respond`. An add-on command the caller is not granted is answered with
  // not_allowed_text() and never runs. Returns false (and answers nothing) when the
  // name is neither one of the 27 nor an installed add-on command; the caller then
  // rejects the call with command_not_found_text().
  bool dispatch(App& app, CommandCall call);

  static std::string command_not_found_text(std::string_view name);
  static std::string not_allowed_text(std::string_view key, std::string_view window);

private:
  std::unordered_map<std::string, Handler> handlers_;
  std::unordered_map<std::string, Handler> addons_;
  GrantCheck grants_;
};

// Installs every module's handlers (see command_table.cpp).
void register_all_commands(Dispatcher& dispatcher);

} // namespace korvel::main
