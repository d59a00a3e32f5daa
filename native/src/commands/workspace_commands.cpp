/*
 * Finds, picks and stores the workspace root. A folder chosen in the picker goes into the shared
 * PickedFolders, and set_workspace_root later accepts a path only if it matches that set, the
 * default root or the root already stored. The pick therefore has to come before the set for a new
 * folder. Picking alone does not change the stored setting.
 */
#include "commands/workspace_commands.hpp"

#include "commands/fs_util.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "main/command_table.hpp"
#include "store/store.hpp"

#include <fmt/format.h>

namespace korvel::commands {
namespace bj = boost::json;
using boost::asio::awaitable;

std::string default_workspace_root_path(Folders& folders) {
  if (std::string docs = folders.documents(); !docs.empty()) return join_path(docs, kWorkspaceFolderName);
  // Built from home by text alone: "/home/u" gives "/home/u/Documents/Korvel Games", whether or
  // not that folder exists yet.
  if (std::string home = folders.home(); !home.empty())
    return join_path(join_path(home, "Documents"), kWorkspaceFolderName);
  throw Error("Cannot resolve Documents directory");
}

void set_workspace_root(store::Store& store, PickedFolders& picked, Folders& folders, const std::string& path) {
  std::optional<std::string> default_root;
  // A missing default must not end the call, since a picked or stored root can still be accepted
  // without it.
  try {
    default_root = default_workspace_root_path(folders);
  } catch (const Error&) {
    // No default root to compare with.
  }
  std::optional<std::string> stored_root = store.get_setting(kWorkspaceRootKey);
  bool allowed;
  {
    // The lock covers only the comparison and is released before the folder is created and the
    // setting written, so slow disk work does not hold up a pick that wants to add its folder.
    auto set = picked.folders().lock();
    allowed = workspace_root_allowed(path, default_root, stored_root, *set);
  }
  if (!allowed) {
    log::get("korvel::commands")->warn("[workspace] refused workspace root outside the picker/default: {}", path);
    throw Error("Choose the workspace folder with the folder picker");
  }
  // Comes after the permission check, so a refused path never leaves a new folder behind.
  if (!exists_following_links(path)) {
    if (auto ec = create_folders(path))
      throw Error(fmt::format("Could not create workspace root at {}: {}", path, os_text(ec)));
  }
  // Written last, so a folder that could not be created does not replace the previous root. The
  // path is kept as given; path_key is applied again at each comparison.
  store.set_setting(kWorkspaceRootKey, path);
}

awaitable<std::optional<std::string>> pick_workspace_folder(App& app, PickedFolders& picked) {
  auto picker = app.ports().picker;
  if (!picker) throw Error("folder picker failed: no folder picker is available");
  std::optional<std::string> start_dir;
  if (app.ports().folders) {
    std::string docs = app.ports().folders->documents();
    if (!docs.empty()) {
      (void)create_folders(docs); // a failure only means the picker starts elsewhere
      start_dir = docs;
    }
  }
  std::optional<std::string> chosen;
  std::string failure;
  try {
    // The job is a named object: GCC 12 destroys a temporary lambda with captures
    // twice when it is an argument of a co_await expression.
    auto job = [picker, start_dir] { return picker->pick_folder("", start_dir); };
    // The picker blocks until the user answers, so it runs on the pool; the job holds its own
    // copies of the picker and the start folder.
    std::optional<std::string> answer = co_await app.runtime().run_blocking(std::move(job));
    chosen = std::move(answer);
  } catch (const std::exception& e) { failure = e.what(); }
  if (!failure.empty()) throw Error(fmt::format("folder picker failed: {}", failure));
  if (!chosen) co_return std::nullopt;
  // Remembered before the answer goes out, so that a set_workspace_root call made with it already
  // finds it in the set.
  picked.add(*chosen);
  co_return chosen;
}

awaitable<std::optional<std::string>> select_project_folder(App& app, PickedFolders& picked,
                                                            const std::optional<std::string>&) {
  std::optional<std::string> chosen = co_await pick_workspace_folder(app, picked);
  co_return chosen;
}

namespace {

Folders& folders_of(App& app) {
  // Throws the same text as default_workspace_root_path, so a caller sees one error whether the
  // port or the folder is missing.
  if (!app.ports().folders) throw Error("Cannot resolve Documents directory");
  return *app.ports().folders;
}

} // namespace

void register_workspace_commands(main::Dispatcher& d) {
  d.set("select_project_folder", [](main::CommandContext& c) -> awaitable<bj::value> {
    auto picked = c.state<PickedFolders>("picked");
    auto suggested = c.opt_str("suggestedName");
    std::optional<std::string> chosen = co_await select_project_folder(c.app(), *picked, suggested);
    co_return json::or_null(chosen);
  });
  d.set("pick_workspace_folder", [](main::CommandContext& c) -> awaitable<bj::value> {
    auto picked = c.state<PickedFolders>("picked");
    std::optional<std::string> chosen = co_await pick_workspace_folder(c.app(), *picked);
    co_return json::or_null(chosen);
  });
  d.set("set_workspace_root", [](main::CommandContext& c) -> awaitable<bj::value> {
    auto store = c.state<store::Store>("store");
    auto picked = c.state<PickedFolders>("picked");
    auto path = c.str("path");
    set_workspace_root(*store, *picked, folders_of(c.app()), path);
    co_return nullptr;
  });
  d.set("get_workspace_root", [](main::CommandContext& c) -> awaitable<bj::value> {
    auto store = c.state<store::Store>("store");
    // Null until a root has been stored; the default is not filled in here.
    co_return json::or_null(store->get_setting(kWorkspaceRootKey));
  });
  d.set("default_workspace_root", [](main::CommandContext& c) -> awaitable<bj::value> {
    // A file name on Linux may hold arbitrary bytes, while JSON text has to be valid UTF-8.
    co_return bj::value(json::sanitize_utf8(default_workspace_root_path(folders_of(c.app()))));
  });
}

} // namespace korvel::commands
