// The cloud's writes, deletes and fetches into the mirror folder through
// korvel-headless on real folders, a real state database and the fake sync server.
#include "core/base64.hpp"
#include "mirror_fixture.hpp"
#include "support/fake_sync_server.hpp"

#include <sys/stat.h>

namespace {
using namespace korvel::test;
using korvel::Sha256;
using korvel::store::Store;
using korvel::testing::FakeSyncServer;

// ---- write_local_mirror_file / delete_local_mirror_file -------------------------------

TEST_F(Mirror, WriteCasesTable) {
  // A case ends in one of three ways: the file is written, the call succeeds but skips it with a
  // reason, or the call is refused with an error. The "error:" prefix marks the third.
  struct Case {
    std::string path, content, encoding, hash;
    std::string wrote_or_reason; // "wrote", a skipped reason, or "error:<text>"
  } cases[] = {
      {"scripts/new/player.gd", "extends Node\n", "utf-8", H("extends Node\n"), "wrote"},
      {"Makefile", "all:\n", "utf-8", H("all:\n"), "wrote"},
      {"empty.txt", "", "utf-8", H(""), "wrote"},
      {"img.png", korvel::base64::encode(std::string("\x89PNG\0\1", 6)), "base64", H(std::string("\x89PNG\0\1", 6)),
       "wrote"},
      {".git/config", "x", "utf-8", H("x"), "protected_path"},
      {std::string(256, 'n'), "x", "utf-8", H("x"), "unsupported_name"},
      {"a.gd", "x", "UTF-8", H("x"), "error:unknown encoding UTF-8"},
      {"b.gd", "eA", "base64", H("x"), "error:invalid base64: Invalid input length."},
      {"../c.gd", "x", "utf-8", H("x"), "error:traversal rejected"},
      {"/etc/d.gd", "x", "utf-8", H("x"), "error:absolute path rejected"},
      {"", "x", "utf-8", H("x"), "error:empty path"},
  };
  // "UTF-8" is refused because the encoding name is compared with its case, and "eA" because its
  // length is not a multiple of four. A path with .git in it is skipped quietly, whereas one that
  // leaves the mirror is an error. A name without an extension, such as Makefile, is accepted.
  for (const auto& c : cases) {
    Answer a = p().call("write_local_mirror_file", args({{"path", bj::value(c.path)},
                                                         {"content", bj::value(c.content)},
                                                         {"encoding", bj::value(c.encoding)},
                                                         {"contentHash", bj::value(c.hash)}}));
    // rfind from position 0 is a prefix test. substr(6) then drops the 6 characters of "error:"
    // and leaves the exact message.
    if (c.wrote_or_reason.rfind("error:", 0) == 0) {
      EXPECT_EQ(a.error, c.wrote_or_reason.substr(6)) << c.path;
      continue;
    }
    // Stops here on a refused call, whose value would not have the fields read below.
    ASSERT_TRUE(a.ok) << c.path << ": " << a.error;
    bool wrote = c.wrote_or_reason == "wrote";
    EXPECT_EQ(a.value.at("wrote"), bj::value(wrote)) << c.path;
    EXPECT_EQ(a.value.at("skipped_reason"), wrote ? bj::value(nullptr) : bj::value(c.wrote_or_reason)) << c.path;
    // Hashes what is on the disk. For img.png the content travels as base64 but the hash is of the
    // decoded bytes, so this also proves the decoding.
    if (wrote) { EXPECT_EQ(H(read(c.path)), c.hash) << c.path; }
  }
  EXPECT_FALSE(exists(file(".git/config")));
  // The temporary name must be gone once the write has finished.
  EXPECT_FALSE(exists(file("Makefile..sync.tmp")));
  // A successful write also records the hash as synced, which later passes compare against.
  with_store([&](Store& s) { EXPECT_EQ(s.synced_hash("1", "Makefile"), H("all:\n")); });
}

TEST_F(Mirror, HashMatchLeavesTheFileUntouchedAndRecordsIt) {
  put("a.gd", "same");
  struct stat before;
  ASSERT_EQ(::stat(file("a.gd").c_str(), &before), 0);
  // The content sent differs on purpose from what the hash stands for. The hash matches the file
  // already on disk, so the call must stop before it looks at the content; if it wrote,
  // "different" would show up below.
  bj::value r = ok(
      "write_local_mirror_file",
      args({{"path", "a.gd"}, {"content", "different"}, {"encoding", "utf-8"}, {"contentHash", bj::value(H("same"))}}));
  EXPECT_EQ(r.at("skipped_reason"), bj::value("hash_match"));
  struct stat after;
  ASSERT_EQ(::stat(file("a.gd").c_str(), &after), 0);
  // A rewrite would normally change the fraction of the modification time, even if the bytes came
  // out equal.
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(read("a.gd"), "same");
  // No hash was recorded before, so a match is enough to mark the file as synced.
  with_store([&](Store& s) { EXPECT_EQ(s.synced_hash("1", "a.gd"), H("same")); });
}

// A wrong announced hash must never end up recorded: the next pass would otherwise
// upload the wrong bytes over the cloud's copy.
TEST_F(Mirror, WriteRecordsTheHashOfTheBytesWritten) {
  ok("write_local_mirror_file",
     args(
         {{"path", "a.gd"}, {"content", "actual"}, {"encoding", "utf-8"}, {"contentHash", bj::value(H("announced"))}}));
  p().wait_stderr("does not match its announced hash");
  // Disk and record both hold the hash of "actual", so the file looks unedited and the cloud's
  // differing hash means download. Had the announced hash been recorded, the cloud would look
  // unchanged and the file edited, which calls for an upload.
  bj::value r = ok("mirror_file_action", args({{"path", "a.gd"}, {"cloudHash", bj::value(H("announced"))}}));
  EXPECT_EQ(r.at("action"), bj::value("download"));
}

TEST_F(Mirror, UnsyncedLocalEditsAreKeptBeforeWriteAndDelete) {
  put("a.gd", "my edit");
  put("b.gd", "my other edit");
  // The recorded hashes are of "old" and match neither file, which is what makes both count as
  // edits that never reached the cloud.
  with_store([&](Store& s) {
    s.set_synced_hash("1", "a.gd", H("old"));
    s.set_synced_hash("1", "b.gd", H("old"));
  });
  ok("write_local_mirror_file",
     args({{"path", "a.gd"}, {"content", "cloud"}, {"encoding", "utf-8"}, {"contentHash", bj::value(H("cloud"))}}));
  Event e = p().wait_event("sync://kept_local_copy");
  EXPECT_EQ(e.payload.at("game_id"), bj::value("1"));
  std::string copy(e.payload.at("payload").at("copy_path").as_string());
  // The copy lies beside the original under a name that starts with the original's. The rest of
  // the name is left open.
  EXPECT_EQ(copy.rfind("a.gd.local-", 0), 0u) << copy;
  EXPECT_EQ(read(copy), "my edit");
  EXPECT_EQ(read("a.gd"), "cloud");

  EXPECT_TRUE(ok("delete_local_mirror_file", args({{"path", "b.gd"}})).is_null());
  // This must be the event of the second file, since the copy it names has to hold that file's
  // text.
  Event d = p().wait_event("sync://kept_local_copy");
  EXPECT_EQ(read(std::string(d.payload.at("payload").at("copy_path").as_string())), "my other edit");
  EXPECT_FALSE(exists(file("b.gd")));
}

TEST_F(Mirror, DeleteCases) {
  put("gone.gd", "x");
  // A folder with the name of a script: a delete is meant for files and must refuse it, as checked
  // below.
  std::filesystem::create_directories(file("dir.gd"));
  with_store([&](Store& s) { s.set_synced_hash("1", "gone.gd", H("x")); });
  EXPECT_TRUE(ok("delete_local_mirror_file", args({{"path", "gone.gd"}})).is_null());
  EXPECT_FALSE(exists(file("gone.gd")));
  // Deleting a file that is not there succeeds, so a repeated delete does no harm.
  EXPECT_TRUE(ok("delete_local_mirror_file", args({{"path", "never.gd"}})).is_null());
  EXPECT_TRUE(ok("delete_local_mirror_file", args({{"path", ".git/HEAD"}})).is_null()); // protected: left alone
  EXPECT_FALSE(err("delete_local_mirror_file", args({{"path", "dir.gd"}})).empty());
  EXPECT_TRUE(std::filesystem::is_directory(file("dir.gd")));
  // The synced hash goes with the file. If it stayed, the missing file could be taken for a local
  // delete.
  with_store([&](Store& s) { EXPECT_FALSE(s.synced_hash("1", "gone.gd")); });
}

// A folder inside the mirror that is a link to elsewhere is never followed.
TEST_F(Mirror, SymlinkedFoldersAreRefused) {
  const std::string outside = tmp.sub("outside");
  std::ofstream(outside + "/secret.txt") << "secret";
  // The link lies inside the mirror and its target outside, so "linked/secret.txt" looks like an
  // ordinary relative path and only a check of the folder itself can catch it.
  std::filesystem::create_directory_symlink(outside, file("linked"));
  EXPECT_NE(err("read_local_file", args({{"path", "linked/secret.txt"}})).find("symbolic link refused"),
            std::string::npos);
  EXPECT_NE(err("write_local_mirror_file", args({{"path", "linked/new.txt"},
                                                 {"content", "x"},
                                                 {"encoding", "utf-8"},
                                                 {"contentHash", bj::value(H("x"))}}))
                .find("symbolic link refused"),
            std::string::npos);
  // For these two calls some error is required, but its wording is not fixed.
  EXPECT_FALSE(err("push_local_edit",
                   args({{"requestId", "r"}, {"path", "linked/secret.txt"}, {"content", "x"}, {"encoding", "utf-8"}}))
                   .empty());
  EXPECT_FALSE(err("delete_local_file", args({{"requestId", "r"}, {"path", "linked/secret.txt"}})).empty());
  // Looks at the target itself: after the refused write, edit and delete the old file is intact
  // and no new one has appeared.
  EXPECT_EQ(tmp.read("outside/secret.txt"), "secret");
  EXPECT_FALSE(exists(outside + "/new.txt"));
}

// ---- fetch_local_mirror_file ----------------------------------------------------------

// The core fetches from a live session and writes what came, never over a newer change.
struct Fetching : Mirror {
  // Members of a derived class are destroyed before those of its base, so the server would go
  // while the program in the base fixture still ran. TearDown() ends the run earlier for that
  // reason.
  korvel::testing::FakeSyncServer server;
  // Waits for the snapshot so that a test begins with a session that is fully up.
  void SetUp() override {
    Mirror::SetUp();
    ok("start_sync", args({{"wsUrl", bj::value(server.ws_url())}, {"engineKind", "godot"}}));
    p().wait_event("sync://snapshot_complete");
  }
  void TearDown() override { restart(); } // the run ends before the server goes
  bj::value fetch_args(const std::string& path, const std::string& cloud_hash) {
    return args({{"path", bj::value(path)}, {"cloudHash", bj::value(cloud_hash)}});
  }
  // Starts a fetch whose answer the server holds back, and waits until it was asked.
  bj::value slow_fetch(const std::string& path, const std::string& cloud_hash) {
    // The delay has to be set before the request is sent, or the answer could be back at once. The
    // 800 ms are the time in which a test must get its overtaking change in.
    server.set_answer_delay(path, std::chrono::milliseconds(800));
    bj::value id = p().send("fetch_local_mirror_file", fetch_args(path, cloud_hash));
    // Waits for a count of exactly one, so a path may be used for one slow fetch and must not have
    // been fetched before.
    EXPECT_TRUE(korvel::testing::FakeSyncServer::wait_until([&] { return get_files(path) == 1; }));
    return id;
  }
  // Counts the requests the server received for this exact path. That tells a fetch that went to
  // the cloud from one answered from the disk.
  int get_files(const std::string& path) const {
    int n = 0;
    for (const auto& t : server.text_frames()) {
      bj::value f = bj::parse(t);
      if (f.at("type") == "get_file" && f.at("path") == bj::value(path)) ++n;
    }
    return n;
  }
  // Looks through the events so far for the three that would show file content or its outcome
  // reaching the page.
  bool page_heard_file_events() const {
    for (const auto& e : p_events())
      if (e.name == "sync://file_content" || e.name == "sync://error" || e.name == "sync://file_mirrored") return true;
    return false;
  }
  // Reads proc and not p(), because p() would start a program when none is running.
  std::vector<Event> p_events() const { return proc ? proc->events() : std::vector<Event>{}; }
};

TEST_F(Fetching, WritesTheCloudsContentWithoutTellingThePage) {
  // The explicit length keeps the zero byte before the last one. That byte, 0xff, is not valid
  // UTF-8, so the content survives only if it is handled as binary.
  const std::string png("\x89PNG\r\n\x1a\n\0\xff", 10);
  server.put_cloud_file("scripts/player.gd", "extends Node\n");
  server.put_cloud_file("icon.png", png, true);
  put("stale.gd", "old local"); // synced before, so no copy is kept
  with_store([&](Store& s) { s.set_synced_hash("1", "stale.gd", H("old local")); });
  // Starts the sync again so that the snapshot is taken with the files and the record set above.
  // The cloud's stale.gd changes after it, which leaves an older, synced copy on the disk for the
  // fetch to replace.
  ok("start_sync", args({{"wsUrl", bj::value(server.ws_url())}, {"engineKind", "godot"}}));
  p().wait_event("sync://snapshot_complete");
  server.put_cloud_file("stale.gd", "new cloud");

  for (const auto& [path, content] : std::vector<std::pair<std::string, std::string>>{
           {"scripts/player.gd", "extends Node\n"}, {"icon.png", png}, {"stale.gd", "new cloud"}}) {
    // Compares the whole answer, so an added or missing field fails as well.
    EXPECT_EQ(ok("fetch_local_mirror_file", fetch_args(path, H(content))),
              bj::parse(R"({"wrote":true,"skipped_reason":null,"content_hash":")" + H(content) + R"("})"))
        << path;
    EXPECT_EQ(read(path), content) << path;
  }
  // Already there: answered from the disk, nothing asked of the cloud.
  EXPECT_EQ(ok("fetch_local_mirror_file", fetch_args("icon.png", H(png))).at("skipped_reason"),
            bj::value("hash_match"));
  // Still the one request made in the loop; the second fetch added none.
  EXPECT_EQ(get_files("icon.png"), 1);
  EXPECT_FALSE(page_heard_file_events()) << "the content stays in the core";
  EXPECT_TRUE(ok("hash_local_mirror_file", args({{"path", "stale.gd"}})) == bj::value(H("new cloud")));
  with_store([&](Store& s) {
    EXPECT_EQ(s.synced_hash("1", "scripts/player.gd"), H("extends Node\n"));
    EXPECT_EQ(s.synced_hash("1", "icon.png"), H(png));
    EXPECT_EQ(s.synced_hash("1", "stale.gd"), H("new cloud"));
  });
}

// Whatever overtakes a fetch while its answer is on the way keeps the file.
TEST_F(Fetching, NewerChangesWinOverContentOnItsWay) {
  // Each change runs while the first fetch waits for its answer. That fetch must then report
  // "stale" and write nothing, whatever the change was.
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> overtake;
    std::string disk_after; // "" = no file
  } cases[] = {
      {"a save",
       [&](const std::string& path) {
         ok("push_local_edit",
            args({{"requestId", "save-1"}, {"path", bj::value(path)}, {"content", "mine"}, {"encoding", "utf-8"}}));
       },
       "mine"},
      {"an edit in another program", [&](const std::string& path) { put(path, "edited"); }, "edited"},
      {"a patch from the cloud",
       [&](const std::string& path) {
         server.push_patch(path, "agent's");
         p().wait_event("sync://patch");
       },
       ""},
      {"a newer fetch",
       [&](const std::string& path) { p().send("fetch_local_mirror_file", fetch_args(path, H("v1"))); }, "v1"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A fresh path per case, race1.gd, race2.gd and so on, since slow_fetch() expects the first
    // request for its path.
    const std::string path = "race" + std::to_string(++n) + ".gd";
    server.put_cloud_file(path, "v1");
    bj::value id = slow_fetch(path, H("v1"));
    c.overtake(path);
    // Waits for the answer of the first fetch by its id; the overtaking calls have answers of
    // their own.
    Answer a = p().wait_answer(id);
    ASSERT_TRUE(a.ok) << c.name << ": " << a.error;
    EXPECT_EQ(a.value.at("wrote"), bj::value(false)) << c.name;
    EXPECT_EQ(a.value.at("skipped_reason"), bj::value("stale")) << c.name;
    // After a patch there is still no file: the patch went to the page as an event, and the older
    // content must not be written in its place.
    if (c.disk_after.empty()) EXPECT_FALSE(exists(file(path))) << c.name;
    else
      EXPECT_TRUE(FakeSyncServer::wait_until([&] { return read(path) == c.disk_after; }))
          << c.name << ": " << read(path);
  }
}

// A save or delete under way when a fetch starts is finished and sent to the cloud
// before the fetch asks, so the fetch never brings back what came before it.
TEST_F(Fetching, ChangesUnderWayWhenAFetchStartsKeepTheFile) {
  struct Case {
    std::string name;
    // Sends the change without waiting and returns its id, so that the fetch can start while the
    // change is still being handled.
    std::function<bj::value(const std::string& path)> start;
    std::string disk_after; // "" = no file
  } cases[] = {
      {"a save",
       [&](const std::string& path) {
         return p().send("push_local_edit", args({{"requestId", bj::value("save-" + path)},
                                                  {"path", bj::value(path)},
                                                  {"content", "mine"},
                                                  {"encoding", "utf-8"}}));
       },
       "mine"},
      {"a delete",
       [&](const std::string& path) {
         return p().send("delete_local_file",
                         args({{"requestId", bj::value("del-" + path)}, {"path", bj::value(path)}}));
       },
       ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = "under_way" + std::to_string(++n) + ".gd";
    put(path, "v0");
    // Records v0 as synced, so the file does not count as edited. What must hold the fetch back is
    // then the change under way, not the keeping of local edits.
    with_store([&](Store& s) { s.set_synced_hash("1", path, H("v0")); });
    ok("start_sync", args({{"wsUrl", bj::value(server.ws_url())}, {"engineKind", "godot"}}));
    p().wait_event("sync://snapshot_complete");
    // Put there after the snapshot, so the cloud is at v1 while disk and record are at v0 when the
    // change begins.
    server.put_cloud_file(path, "v1");
    bj::value change = c.start(path);
    // Under way: the change holds the path (its write is on the disk) when the fetch
    // starts. A change only sent may begin after the fetch has ended, and then the fetch
    // rightly writes before it.
    const auto changed = [&] { return c.disk_after.empty() ? !exists(file(path)) : read(path) == c.disk_after; };
    ASSERT_TRUE(FakeSyncServer::wait_until(changed)) << c.name;
    Answer a = p().call("fetch_local_mirror_file", fetch_args(path, H("v1")));
    // The answers are matched by id, so it does not matter which of the two calls finishes first.
    ASSERT_TRUE(p().wait_answer(change).ok) << c.name;
    // A refused fetch and one that skips the file are both fine; a write is not. The && keeps the
    // value of a refused call from being read.
    EXPECT_FALSE(a.ok && a.value.at("wrote").as_bool()) << c.name << ": " << a.error;
    if (c.disk_after.empty()) EXPECT_FALSE(exists(file(path))) << c.name;
    else EXPECT_EQ(read(path), c.disk_after) << c.name;
  }
}

TEST_F(Fetching, RefusalsAndFailuresLeaveNothing) {
  // The three files fail for different reasons. moved.gd is at v2 while v1 is asked for. big.bin
  // has 64 bytes, over the inline limit of 40. cut.gd has 37, so it stays under the limit and only
  // the shortened answer can stop it.
  server.put_cloud_file("moved.gd", "v2");
  server.put_cloud_file("big.bin", std::string(64, 'b'));
  server.put_cloud_file("cut.gd", "a long script the cloud sends in part");
  server.cut_short_answers("cut.gd");
  server.set_inline_limit(40);
  struct Case {
    std::string path, cloud_hash;
    std::string outcome; // a skipped reason, or "error:<text>"
  } cases[] = {
      {"moved.gd", H("v1"), "stale"}, // the cloud moved on since the list was made
      {"big.bin", H(std::string(64, 'b')), "by_reference"},
      {"cut.gd", H("a long script the cloud sends in part"), "truncated"},
      {"export_presets.cfg", H("x"), "protected_path"},
      {std::string(256, 'n'), H("x"), "unsupported_name"},
      {"missing.gd", H("x"), "error:not_found: "},
  };
  for (const auto& c : cases) {
    Answer a = p().call("fetch_local_mirror_file", fetch_args(c.path, c.cloud_hash));
    if (c.outcome.rfind("error:", 0) == 0) {
      ASSERT_FALSE(a.ok) << c.path;
      // Compares only the start of the message, here "not_found: ", and leaves the rest open.
      EXPECT_EQ(a.error.rfind(c.outcome.substr(6), 0), 0u) << c.path << ": " << a.error;
    } else {
      ASSERT_TRUE(a.ok) << c.path << ": " << a.error;
      EXPECT_EQ(a.value.at("skipped_reason"), bj::value(c.outcome)) << c.path;
    }
    EXPECT_EQ(a.ok && a.value.at("wrote").as_bool(), false) << c.path;
    // The name of 256 characters is left out. It is too long for a file system that allows 255,
    // and exists() takes any error other than "not found" for a file that is there.
    if (c.path.size() < 200) EXPECT_FALSE(exists(file(c.path))) << c.path;
  }
  EXPECT_FALSE(page_heard_file_events()) << "claimed answers never reach the page";
  ok("stop_sync", args({}));
  // The hash asked for is now the right one, so the missing session is the sole reason for the
  // refusal.
  EXPECT_EQ(err("fetch_local_mirror_file", fetch_args("moved.gd", H("v2"))), "No active sync session for 1");
  EXPECT_FALSE(exists(file("moved.gd")));
}

} // namespace
