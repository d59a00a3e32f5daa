// new_local_files through the dispatcher, with the real store and sync manager.
#include <mutex> // before core/registry.hpp

#include "main/command_table.hpp"
#include "store/store.hpp"
#include "support/temp_tree.hpp"
#include "sync/sync_manager.hpp"

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <future>

namespace korvel::reconcile {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each test starts with game 7 linked to an empty folder and no manifest rows, which is the state
// of a first open.
struct Command : ::testing::Test {
  Command() {
    app.state().manage(store);
    app.state().manage(std::make_shared<sync::SyncManager>(store));
    register_new_local_files_command(dispatcher);
    store->upsert_link("7", "game", root);
  }

  // Dispatches the command and blocks until its callback has delivered the answer. The callback
  // shares ownership of the promise, so an answer that arrives after the timeout still has a live
  // object to write to.
  main::CommandAnswer call(const char* args) {
    auto promise = std::make_shared<std::promise<main::CommandAnswer>>();
    auto answer = promise->get_future();
    main::CommandCall c{"new_local_files", boost::json::parse(args),
                        [promise](main::CommandAnswer a) { promise->set_value(std::move(a)); }};
    EXPECT_TRUE(dispatcher.dispatch(app, std::move(c)));
    // A lost answer fails the test after 30 seconds instead of hanging the run.
    if (answer.wait_for(30s) != std::future_status::ready) throw std::runtime_error("no answer");
    return answer.get();
  }

  // root is created through t and the store links root in the constructor body, so t has to be
  // declared first.
  test::TempTree t;
  fs::path root = t.mkdir("game");
  std::shared_ptr<store::Store> store = store::Store::open_in_memory();
  App app{Ports{}, 2};
  main::Dispatcher dispatcher;
};

TEST_F(Command, AnswersTheListAsJson) {
  // One manifest row makes this an ordinary open; with none, the call would record the folder and
  // answer an empty list, as in the next test.
  store->set_synced_hash("7", "known.gd", "h");
  t.write("game/b.gd", "bb");
  t.write("game/a/c.gd", "c");
  t.write("game/known.gd", "k");
  t.write("game/cloud.gd", "x");
  t.write("game/page.tsx", "x"); // not a Godot file, but no session tells the engine: the union allows it
  auto a = call(R"({"gameId":"7","cloudPaths":["cloud.gd"]})");
  ASSERT_TRUE(a.ok) << a.text;
  // known.gd drops out through the manifest and cloud.gd through cloudPaths. The rest come sorted
  // by path, not in the order written.
  EXPECT_EQ(a.text, R"([{"path":"a/c.gd","size":1},{"path":"b.gd","size":2},{"path":"page.tsx","size":1}])");
}

TEST_F(Command, FirstOpenAnswersEmptyAndRecords) {
  t.write("game/a.gd", "a");
  auto a = call(R"({"gameId":"7","cloudPaths":[]})");
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text, "[]");
  EXPECT_EQ(store->count_synced("7"), 1);
}

TEST_F(Command, Refusals) {
  auto unlinked = call(R"({"gameId":"99","cloudPaths":[]})");
  EXPECT_FALSE(unlinked.ok);
  EXPECT_EQ(unlinked.text, "Game 99 is not linked");
  auto no_paths = call(R"({"gameId":"7"})");
  EXPECT_FALSE(no_paths.ok);
  // Only the field's name is checked, which leaves the rest of the wording free to change.
  EXPECT_NE(no_paths.text.find("cloudPaths"), std::string::npos) << no_paths.text;
}

} // namespace
} // namespace korvel::reconcile
