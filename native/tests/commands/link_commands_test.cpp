// The game-link commands through korvel-headless, with the state database checked
// directly where the commands' effects on it matter.
#include "command_fixture.hpp"
#include "store/store.hpp"

namespace {
using namespace korvel::test;
using korvel::store::Store;

// Drives the link commands through the running program and opens its state database directly to
// plant or inspect rows. The two take turns: the database is opened before the first command or
// after restart() has ended the run, and the next command starts a new process on the same home
// folder. Settings, links and files therefore survive a restart within a test, while each test has
// its own folder.
struct Links : CommandFixture {
  std::shared_ptr<Store> store_now() { return Store::open(data_dir()); }
};

// The request has two faults, a missing root and a bad name. The error shows which is checked
// first.
TEST_F(Links, WithoutARootEvenABadNameAsksForTheRoot) {
  EXPECT_EQ(err("link_game_to_folder", {{"gameId", "1"}, {"engineGameName", "a/b"}}),
            "Workspace root is not configured; call set_workspace_root first");
}

TEST_F(Links, RelativeStoredRootIsRefusedBeforeTheName) {
  // Written straight to the database before the program starts, since this tests what it does with
  // a stored value. The name is bad as well, to fix the order of the checks.
  store_now()->set_setting("workspace_root", "games");
  EXPECT_EQ(err("link_game_to_folder", {{"gameId", "1"}, {"engineGameName", "a/b"}}),
            "Stored workspace root \"games\" is not an absolute path; please reset it");
}

TEST_F(Links, GameFolderNamesTable) {
  ok("set_workspace_root", {{"path", default_root()}});
  struct Case {
    const char* name;
    const char* error; // nullptr: accepted
  } cases[] = {
      {"a/b", "invalid game folder name \"a/b\""},
      {"a\\b", "invalid game folder name \"a\\\\b\""},
      {"", "invalid game folder name \"\": empty path segment"},
      {".", "invalid game folder name \".\": empty path segment"},
      {"..", "invalid game folder name \"..\": traversal rejected"},
      {"con.txt",
       "invalid game folder name \"con.txt\": unsupported_name: 'con.txt' is a reserved device name on Windows"},
      {"game.",
       "invalid game folder name \"game.\": unsupported_name: 'game.' ends with a dot or a space, which Windows "
       "strips"},
      {"Space Game \xC3\xA9", nullptr},
  };
  // The expected texts quote the name with escapes, so a\b appears with a doubled backslash. "."
  // counts as an empty segment but ".." as traversal. The last name, with a space and a two-byte
  // UTF-8 letter, is the one accepted.
  for (const auto& c : cases) {
    // Uses call() directly because ok() and err() each fix the outcome beforehand, and this table
    // has both.
    Answer a = p().call("link_game_to_folder", {{"gameId", "1"}, {"engineGameName", c.name}});
    if (c.error) EXPECT_EQ(a.error, c.error) << c.name;
    else EXPECT_TRUE(a.ok) << c.name << ": " << a.error;
  }
}

TEST_F(Links, LinkCreatesTheFolderAndReadsBack) {
  // Before any link the list is empty and a lookup answers null, not an error.
  EXPECT_EQ(ok("list_synced_games"), bj::array{});
  EXPECT_TRUE(ok("get_game_link", {{"gameId", "7"}}).is_null());
  ok("set_workspace_root", {{"path", default_root()}});
  bj::value r = ok("link_game_to_folder", {{"gameId", "7"}, {"engineGameName", "Seven"}});
  const std::string folder = default_root() + "/Seven";
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(r.at("created"), bj::value(true));
  const auto& link = r.at("link").as_object();
  // Boost.JSON objects keep insertion order, so this comparison pins the order of the fields as
  // well as their names.
  std::vector<std::string> keys;
  for (const auto& kv : link) keys.emplace_back(kv.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"game_id", "engine_game_name", "local_path", "created_at", "last_synced_at"}));
  EXPECT_EQ(link.at("local_path"), bj::value(folder));
  EXPECT_TRUE(link.at("last_synced_at").is_null());
  p().wait_stderr("[link_game_to_folder] game=7 -> " + folder);

  // Linking again under the same name is harmless: the folder is not created anew and the link
  // comes back unchanged, including its created_at.
  bj::value again = ok("link_game_to_folder", {{"gameId", "7"}, {"engineGameName", "Seven"}});
  EXPECT_EQ(again.at("created"), bj::value(false));
  EXPECT_EQ(again.at("link"), r.at("link"));
  EXPECT_EQ(ok("get_game_link", {{"gameId", "7"}}), r.at("link"));
  EXPECT_EQ(ok("list_synced_games"), bj::array{r.at("link")});
}

TEST_F(Links, FileInThePlaceOfTheFolderIsAnError) {
  ok("set_workspace_root", {{"path", default_root()}});
  // A plain file now stands where the mirror folder would have to be made.
  tmp.write("home/Documents/Korvel Games/Taken", "x");
  std::string e = err("link_game_to_folder", {{"gameId", "1"}, {"engineGameName", "Taken"}});
  // Only the start of the message is compared; the detail after the colon is left open.
  EXPECT_EQ(e.rfind("Could not create mirror folder at " + default_root() + "/Taken: ", 0), 0u) << e;
  // The failed call must not leave a link behind that points at a file.
  EXPECT_TRUE(ok("get_game_link", {{"gameId", "1"}}).is_null());
}

TEST_F(Links, OneGamePerMirrorFolder) {
  link("1", "Shared");
  EXPECT_EQ(err("link_game_to_folder", {{"gameId", "2"}, {"engineGameName", "Shared"}}),
            "Folder " + default_root() + "/Shared is already linked to game 1");
  // The refusal leaves game 2 without a link.
  EXPECT_TRUE(ok("get_game_link", {{"gameId", "2"}}).is_null());
}

TEST_F(Links, RelinkUnderAnotherNameEmptiesTheManifestAndKeepsTheOldFolder) {
  std::string first = link("1", "First");
  // Ends the program before the database is opened from the test. The next command starts it again
  // and finds the link stored.
  restart();
  // Plants a manifest row for the first folder. It would be wrong for the second, where a.gd was
  // never synced.
  store_now()->set_synced_hash("1", "a.gd", std::string(64, 'a'));
  bj::value before = ok("get_game_link", {{"gameId", "1"}});
  bj::value r = ok("link_game_to_folder", {{"gameId", "1"}, {"engineGameName", "Second"}});
  // The link is changed in place: the path is new, the creation time stays.
  EXPECT_EQ(r.at("link").at("created_at"), before.at("created_at"));
  EXPECT_EQ(r.at("link").at("local_path"), bj::value(default_root() + "/Second"));
  EXPECT_TRUE(std::filesystem::is_directory(first));
  restart();
  EXPECT_FALSE(store_now()->synced_hash("1", "a.gd"));
}

TEST_F(Links, UnlinkKeepsTheFolderAndDropsOutboxAndManifest) {
  std::string folder = link("1", "Game");
  tmp.write("home/Documents/Korvel Games/Game/main.gd", "print(1)");
  restart();
  {
    auto s = store_now();
    s->set_synced_hash("1", "main.gd", std::string(64, 'b'));
    s->enqueue_outbox("1", "delete", "gone.gd", std::nullopt, std::nullopt, std::nullopt);
    // A row for another game serves as the control: unlinking game 1 must not touch it.
    s->set_synced_hash("2", "other.gd", std::string(64, 'c'));
  }
  EXPECT_TRUE(ok("unlink_game", {{"gameId", "1"}}).is_null());
  EXPECT_TRUE(ok("unlink_game", {{"gameId", "99"}}).is_null()); // never linked
  EXPECT_TRUE(ok("get_game_link", {{"gameId", "1"}}).is_null());
  // The program has to finish before the rows are read from the database it used.
  restart();
  EXPECT_EQ(tmp.read("home/Documents/Korvel Games/Game/main.gd"), "print(1)");
  auto s = store_now();
  EXPECT_FALSE(s->synced_hash("1", "main.gd"));
  EXPECT_TRUE(s->drain_outbox("1", 10).empty());
  EXPECT_TRUE(s->synced_hash("2", "other.gd")) << "other games keep their rows";
}

} // namespace
