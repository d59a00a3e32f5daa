// The updater against a loopback update server, with a signing key made for the run.
#include "updater/updater.hpp"
#include "core/base64.hpp"
#include "support/temp_dir.hpp"
#include "support/update_server.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace korvel;
using namespace korvel::updater;
using test::TarEntry;
using test::UpdateServer;
namespace fs = std::filesystem;

namespace {

// Compared byte for byte after an install, so a cut or mixed-up program file is noticed.
const std::string kProgram = "#!/bin/sh\necho new\n";

// Each test gets its own folder, signing key and server, so no test can see another's installed
// versions or have its packages accepted under another's key.
struct Updates : ::testing::Test {
  test::TempDir tmp{"korvel-updates"};
  test::UpdateSigningKey key;
  UpdateServer server;

  UpdaterConfig config(std::vector<std::string> urls) {
    UpdaterConfig c;
    c.urls = std::move(urls);
    c.pubkey = key.public_key();
    // The running version that offers are measured against; tests choose their versions just
    // above, at or below it.
    c.current_version = "1.1.338";
    c.platform = "linux-x86_64";
    c.root = tmp.path() / "app";
    c.downloads = tmp.path() / "downloads";
    // Short limits let an endpoint that never answers fail within about two seconds instead of
    // stalling the test.
    c.limits.total_timeout_s = 2;
    c.limits.connect_timeout_s = 2;
    return c;
  }

  // Publishes `package` as version `version` at /pkg/<version>, signed by `signature`
  // (the package's own signature unless given).
  std::string publish(const std::string& version, const std::string& package, std::string signature = "") {
    // An empty argument means "sign it properly", so an answer with an empty signature cannot be
    // made through this parameter; the test that needs one edits the text afterwards.
    if (signature.empty()) signature = key.sign(package);
    // Only the package is routed here. The returned JSON is the update answer, and the caller has
    // to route it under the path it puts in the config.
    server.route("/pkg/" + version, {200, package});
    return R"({"version":")" + version +
           R"(","notes":"Fixes","pub_date":"2026-12-01T00:00:00Z","platforms":{"linux-x86_64":{"url":")" +
           server.url("/pkg/" + version) + R"(","signature":")" + signature + R"("}}})";
  }

  // A complete package whose signed "version" file names `version`.
  static std::string good_package(const std::string& version = "1.2.0") {
    // In tar, type '5' is a folder and '0' a regular file. The program needs mode 0755 to be
    // runnable once unpacked.
    return test::make_update_package({{"bin", "", '5', 0755},
                                      {"korvel", kProgram, '0', 0755},
                                      {"share/readme.txt", "hi"},
                                      {"version", version + "\n"}});
  }

  // A folder that was never created counts as untouched too; the overloads with an error code keep
  // a missing path from throwing.
  bool versions_untouched() const {
    std::error_code ec;
    return !fs::exists(tmp.path() / "app/versions", ec) || fs::is_empty(tmp.path() / "app/versions", ec);
  }
};

} // namespace

TEST(VersionOrder, PreReleasesAndNumbersCompareAsSemanticVersions) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // Each pair covers one rule: a release beats its pre-release, beta.10 beats beta.2 because
  // numbers compare as numbers, a word beats a number, and a longer pre-release beats its own
  // prefix. A leading "v" and build data after "+" do not count.
  const Case cases[] = {
      {"1.2.0", "1.2.0-beta.2", 1},       {"1.2.0-beta.10", "1.2.0-beta.2", 1}, {"1.2.0-beta", "1.2.0-2", 1},
      {"1.2.0-beta", "1.2.0-beta.1", -1}, {"v1.1.338", "1.1.338", 0},           {"1.10.0", "1.9.9", 1},
      {"1.1.337", "1.1.338", -1},         {"2.0.0+build.7", "2.0.0", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.want) << c.a << " vs " << c.b;
  // Two parts are not a full version. The input is refused with an exception instead of being
  // padded to 1.2.0.
  EXPECT_THROW(compare_versions("1.2", "1.2.0"), std::invalid_argument);
}

TEST_F(Updates, CheckTriesTheEndpointsInOrderAndOffersOnlyNewerVersions) {
  // Status 204 is a valid answer meaning "no update", not a failure, so check returns empty and
  // does not throw.
  server.route("/none", {204, ""});
  EXPECT_FALSE(Updater(config({server.url("/none")})).check());

  server.route("/newer", {200, publish("1.2.0", good_package("1.2.0"))});
  server.route("/hang", {0, "", true});
  server.route("/broken", {500, "oops"});
  // Three ways for the first endpoint to fail: connection refused, no answer until the timeout,
  // and status 500. Each one must lead on to the second endpoint.
  for (const auto& first : {UpdateServer::refusing_url("/x"), server.url("/hang"), server.url("/broken")}) {
    auto offer = Updater(config({first, server.url("/newer")})).check();
    ASSERT_TRUE(offer) << first;
    EXPECT_EQ(offer->version, "1.2.0");
    EXPECT_EQ(offer->notes, "Fixes");
  }
  // The second endpoint is not asked when the first answers "no update".
  const int before = server.hits("/newer");
  EXPECT_FALSE(Updater(config({server.url("/none"), server.url("/newer")})).check());
  EXPECT_EQ(server.hits("/newer"), before);

  // Equal, lower in the last number (2 is below 338, though as text it would sort lower only by
  // luck of the digits) and lower in the first number: a correct signature does not turn any of
  // them into an offer.
  for (const char* v : {"1.1.338", "1.1.2", "0.9.0"}) {
    server.route("/old", {200, publish(v, good_package(v))});
    EXPECT_FALSE(Updater(config({server.url("/old")})).check()) << v;
  }
  try {
    Updater(config({UpdateServer::refusing_url("/a"), server.url("/broken")})).check();
    FAIL() << "expected an error";
  } catch (const UpdateError& e) {
    // With no endpoint left the error is thrown, and it names the last failure, the status 500,
    // not the refused connection before it.
    EXPECT_EQ(std::string(e.what()), "Could not reach the update server: the update server answered status 500");
  }
  EXPECT_THROW(Updater(config({"http://example.com/x"})).check(), UpdateError); // plain http off loopback
}

TEST_F(Updates, ANewerSignedPackageIsDownloadedWithProgressVerifiedInstalledAndSwitchedTo) {
  const std::string package = good_package();
  server.route("/check", {200, publish("1.2.0", package)});
  Updater u(config({server.url("/check")}));
  auto offer = u.check();
  ASSERT_TRUE(offer);
  uint64_t total = 0, received = 0;
  int chunks = 0;
  // The first callback receives the full size, the second the size of each chunk, so the chunks
  // have to be added up to compare with the total.
  fs::path file = u.download(
      *offer, [&](uint64_t t) { total = t; }, [&](uint64_t n) { received += n, chunks++; });
  EXPECT_EQ(total, package.size());
  EXPECT_EQ(received, package.size());
  EXPECT_GE(chunks, 1);
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all); // private folder

  u.install(*offer, file);
  // The link is relative to the app folder. Reading through `current` in the next line also shows
  // that its target resolves.
  EXPECT_EQ(fs::read_symlink(tmp.path() / "app/current"), "versions/1.2.0");
  EXPECT_EQ(tmp.read("app/current/korvel"), kProgram);
  EXPECT_EQ(tmp.read("app/versions/1.2.0/share/readme.txt"), "hi");
  EXPECT_FALSE(fs::exists(file.parent_path())); // the download is gone
  // The result is the path inside versions, not the one through `current`. The next line asks with
  // 1.2.0 as the running version and gets nothing, since an equal version is not newer.
  EXPECT_EQ(newer_installed_program(tmp.path() / "app", "1.1.338"), tmp.path() / "app/versions/1.2.0/korvel");
  EXPECT_EQ(newer_installed_program(tmp.path() / "app", "1.2.0"), std::nullopt);
}

TEST_F(Updates, TamperedTraversingLinkedAndOverSizedPackagesAreRefusedWithNothingInstalled) {
  struct Case {
    const char* name;
    std::string package;
    std::string signature;
    const char* error;
  };
  // Above the running 1.1.338, so check offers each package and the refusal has to come from
  // install.
  const std::string version = "1.3.0";
  const std::string good = good_package(version);
  // Gives the malformed packages a proper version file, so that they fail for their own defect and
  // not for a missing version.
  const TarEntry named{"version", version};
  std::string tampered = good;
  // Flips one bit in the middle of the archive while the signature stays that of the unchanged
  // bytes.
  tampered[tampered.size() / 2] ^= 0x20;
  test::UpdateSigningKey other;
  // Where the signature is empty, publish signs the package with the right key. Those cases show
  // that a valid signature does not excuse bad contents. The exact message tells which check
  // refused the package.
  const Case cases[] = {
      {"tampered", tampered, key.sign(good), "the update's signature does not match its contents"},
      {"other key", good, other.sign(good), "the update was signed with another key"},
      {"traversal", test::make_update_package({named, {"korvel", kProgram, '0', 0755}, {"../../x", "boom"}}), "",
       "the update package holds a name that leaves its folder: ../../x"},
      {"absolute", test::make_update_package({named, {"/tmp/x", "boom"}}), "",
       "the update package holds an absolute or empty name"},
      {"link", test::make_update_package({named, {"korvel", "", '2', 0777, "/bin/sh"}}), "",
       "the update package holds an entry that is not a file or a folder: korvel"},
      {"no program", test::make_update_package({named, {"readme", "x"}}), "", "the update package holds no program"},
  };
  for (const auto& c : cases) {
    server.route("/c", {200, publish(version, c.package, c.signature)});
    Updater u(config({server.url("/c")}));
    auto offer = u.check();
    // Neither check nor download objects to a bad package; the contents are judged at install, the
    // only call inside the try block.
    ASSERT_TRUE(offer) << c.name;
    fs::path file = u.download(
        *offer, [](uint64_t) {}, [](uint64_t) {});
    try {
      u.install(*offer, file);
      ADD_FAILURE() << c.name << ": installed";
    } catch (const UpdateError& e) { EXPECT_EQ(std::string(e.what()), c.error) << c.name; }
    EXPECT_TRUE(versions_untouched()) << c.name;
    EXPECT_FALSE(fs::exists(tmp.path() / "app/current")) << c.name;
    // Where "../../x" would land if it were unpacked in a folder directly under app.
    EXPECT_FALSE(fs::exists(tmp.path() / "x")) << c.name;
  }
  // Nothing half-unpacked is left beside the versions either.
  for (const auto& e : fs::directory_iterator(tmp.path() / "app")) ADD_FAILURE() << "left behind: " << e.path();

  // An older offer is refused at install time too (a downgrade never switches).
  Offer older{"1.0.0", "", "", server.url("/pkg/x"), key.sign(good)};
  // The signature fits these bytes, so the version is what stands in the way: the offer says
  // 1.0.0, below the running 1.1.338, while the package itself names 1.3.0. No endpoints are
  // configured because install asks none.
  EXPECT_THROW(Updater(config({})).install(older, tmp.write("dl/p.tar.gz", good)), UpdateError);

  auto small = config({server.url("/c")});
  // Far smaller than the package. The check below still succeeds, so this limit acts on the
  // package download.
  small.limits.max_bytes = 64;
  server.route("/big", {200, publish("1.4.0", good_package("1.4.0"))});
  small.urls = {server.url("/big")};
  Updater u(small);
  auto offer = u.check();
  ASSERT_TRUE(offer);
  EXPECT_THROW(u.download(
                   *offer, [](uint64_t) {}, [](uint64_t) {}),
               UpdateError);
  // A download that is broken off leaves no partial file or folder behind.
  EXPECT_TRUE(fs::is_empty(tmp.path() / "downloads"));
}

// What the server says about a package is not signed; only what the package itself
// carries is. Answers that announce a package as something it is not are refused at
// install, whatever the answer claims, and nothing is switched.
TEST_F(Updates, AnswersThatMisnameOrDowngradeOrLackASignatureAreRefused) {
  struct Case {
    const char* name;
    const char* offered; // the version of the server's answer
    std::string package; // signed with the key unless `signature` is given
    std::string signature;
    const char* error;
  };
  // Builds a package that is sound except for the text of its version file, so that only the
  // reading of that text is tested.
  auto with_version = [](const std::string& text) {
    return test::make_update_package({{"korvel", kProgram, '0', 0755}, {"version", text}});
  };
  test::UpdateSigningKey other;
  // The first three packages are both too old and different from the offered 1.5.0; their messages
  // show that being too old is reported first. The version file may end in a newline, as in
  // good_package, but a second line makes it invalid.
  const Case cases[] = {
      {"older, announced newer", "1.5.0", good_package("1.0.0"), "",
       "the update package holds version 1.0.0, not newer than 1.1.338"},
      {"the running version, announced newer", "1.5.0", good_package("1.1.338"), "",
       "the update package holds version 1.1.338, not newer than 1.1.338"},
      {"older pre-release of the running version", "1.5.0", good_package("1.1.338-rc.1"), "",
       "the update package holds version 1.1.338-rc.1, not newer than 1.1.338"},
      {"renamed to a later version", "1.5.0", good_package("1.4.0"), "",
       "the update package holds version 1.4.0, not the offered 1.5.0"},
      {"renamed to an earlier version", "1.4.0", good_package("1.5.0"), "",
       "the update package holds version 1.5.0, not the offered 1.4.0"},
      {"no version file", "1.5.0", test::make_update_package({{"korvel", kProgram, '0', 0755}}), "",
       "the update package does not name its version"},
      {"not a version", "1.5.0", with_version("latest\n"), "", "the update package does not name its version"},
      {"a version and more", "1.5.0", with_version("1.5.0\n../../x\n"), "",
       "the update package does not name its version"},
      {"the version file a folder", "1.5.0",
       test::make_update_package({{"korvel", kProgram, '0', 0755}, {"version", "", '5', 0755}}), "",
       "the update package does not name its version"},
      {"the version file a link", "1.5.0",
       test::make_update_package({{"korvel", kProgram, '0', 0755}, {"version", "", '2', 0777, "/etc/hostname"}}), "",
       "the update package holds an entry that is not a file or a folder: version"},
      {"unsigned (no signature)", "1.5.0", good_package("1.5.0"), "-",
       "the update server offers nothing for this platform"},
      {"signed by another key", "1.5.0", good_package("1.5.0"), other.sign(good_package("1.5.0")),
       "the update was signed with another key"},
      {"another package's signature", "1.5.0", good_package("1.5.0"), key.sign(good_package("1.6.0")),
       "the update's signature does not match its contents"},
  };
  for (const auto& c : cases) {
    // "-" stands for "no signature". publish would replace an empty one with a real one, so a
    // placeholder "x" goes in and is taken out again in the next line.
    std::string answer = publish(c.offered, c.package, c.signature == "-" ? "x" : c.signature);
    // 15 is the length of the text being replaced: 11 for the quoted key, 1 for the colon and 3
    // for the quoted x.
    if (c.signature == "-") answer.replace(answer.find(R"("signature":"x")"), 15, R"("signature":"")");
    server.route("/answer", {200, answer});
    Updater u(config({server.url("/answer")}));
    // Here check is inside the try block as well, because a call before install may refuse an
    // answer, as with the entry that has no signature.
    try {
      auto offer = u.check();
      ASSERT_TRUE(offer) << c.name;
      u.install(*offer, u.download(
                            *offer, [](uint64_t) {}, [](uint64_t) {}));
      ADD_FAILURE() << c.name << ": installed";
    } catch (const UpdateError& e) { EXPECT_EQ(std::string(e.what()), c.error) << c.name; }
    EXPECT_TRUE(versions_untouched()) << c.name;
    EXPECT_FALSE(fs::exists(tmp.path() / "app/current")) << c.name;
    // The lookup for an installed version must not find anything either, so a refused package can
    // never be picked as the program to run.
    EXPECT_EQ(newer_installed_program(tmp.path() / "app", "1.1.338"), std::nullopt) << c.name;
  }
  // A refused install may not have created the app folder. With the error code a missing folder
  // gives an empty loop instead of an exception.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(tmp.path() / "app", ec)) ADD_FAILURE() << "left behind: " << e.path();
  // Downloaded packages are removed even when they are refused.
  EXPECT_TRUE(fs::is_empty(tmp.path() / "downloads", ec));
}

// A package signed by the Debian "minisign" tool, as a release would be: its key and
// signature files are taken as they are, and the version still comes from inside.
TEST_F(Updates, APackageSignedWithTheMinisignToolInstalls) {
  if (std::system("command -v minisign >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the minisign tool is not installed (scripts/install-deps.sh installs it)";
  auto run = [](const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); };
  // The updater takes the key and the signature as base64 of the whole minisign file, comment
  // lines included. The path is made relative because tmp.read works from the temporary folder.
  auto base64_of_file = [&](const fs::path& p) {
    return base64::encode(tmp.read(fs::relative(p, tmp.path()).string()));
  };
  const fs::path keys = tmp.path() / "keys";
  fs::create_directories(keys);
  // -W makes a key without a password; otherwise the tool would stop and ask for one.
  ASSERT_EQ(run("minisign -G -W -f -p '" + (keys / "k.pub").string() + "' -s '" + (keys / "k.key").string() + "'"), 0);

  struct Case {
    const char* name;
    const char* version; // inside the package and offered
    bool legacy;         // the tool's older signature of the file itself
    bool installs;
  };
  // The installing cases rise in version, so each one also switches `current` onward. The last one
  // is signed just as correctly, but 1.0.0 is below the running 1.1.338 and must be refused.
  const Case cases[] = {
      {"prehashed signature", "1.2.0", false, true},
      {"legacy signature", "1.3.0", true, true},
      {"older package", "1.0.0", false, false},
  };
  for (const auto& c : cases) {
    const fs::path package = keys / (std::string(c.version) + ".tar.gz");
    tmp.write(fs::relative(package, tmp.path()).string(), good_package(c.version));
    // -l asks for the legacy form, which signs the file itself and not its hash. The tool writes
    // the result next to the package with ".minisig" added to the name.
    ASSERT_EQ(run(std::string("minisign -S ") + (c.legacy ? "-l " : "") + "-s '" + (keys / "k.key").string() +
                  "' -m '" + package.string() + "' -t 'korvel " + c.version + "'"),
              0)
        << c.name;
    const std::string signature = base64_of_file(package.string() + ".minisig");
    server.route("/pkg/" + std::string(c.version), {200, tmp.read(fs::relative(package, tmp.path()).string())});
    auto cfg = config({});
    cfg.pubkey = base64_of_file(keys / "k.pub");
    // The offer is put together by hand, so check is not involved and the config needs no
    // endpoints.
    Offer offer{c.version, "", "", server.url("/pkg/" + std::string(c.version)), signature};
    Updater u(cfg);
    const fs::path file = u.download(
        offer, [](uint64_t) {}, [](uint64_t) {});
    if (c.installs) {
      ASSERT_NO_THROW(u.install(offer, file)) << c.name;
      EXPECT_EQ(fs::read_symlink(tmp.path() / "app/current"), "versions/" + std::string(c.version)) << c.name;
      EXPECT_EQ(tmp.read("app/current/korvel"), kProgram) << c.name;
    } else {
      // `current` keeps naming the version installed before; only the throw is tested here.
      EXPECT_THROW(u.install(offer, file), UpdateError) << c.name;
    }
  }
  // The same package under the tool's signature of another key is refused.
  ASSERT_EQ(run("minisign -G -W -f -p '" + (keys / "o.pub").string() + "' -s '" + (keys / "o.key").string() + "'"), 0);
  auto cfg = config({});
  // The updater now trusts only the second key, while the signature file in the offer was made
  // with the first.
  cfg.pubkey = base64_of_file(keys / "o.pub");
  Offer offer{"1.4.0", "", "", server.url("/pkg/1.2.0"), base64_of_file(keys / "1.2.0.tar.gz.minisig")};
  Updater u(cfg);
  EXPECT_THROW(u.install(offer, u.download(
                                    offer, [](uint64_t) {}, [](uint64_t) {})),
               UpdateError);
}

TEST_F(Updates, AKillDuringInstallLeavesARunnableVersion) {
  // A first version installed, then the next one installed by a child that is killed
  // at ever later moments: `current` always names a complete version.
  const std::string package = good_package("1.2.0");
  server.route("/v1", {200, publish("1.2.0", package)});
  Updater first(config({server.url("/v1")}));
  auto o1 = first.check();
  first.install(*o1, first.download(
                         *o1, [](uint64_t) {}, [](uint64_t) {}));

  // Adds 4 MiB of '#' after the script's last newline, which the shell reads as a comment.
  // Together with data.bin this makes the install long enough for a kill to land in the middle of
  // it.
  std::string big_program = kProgram + std::string(4 << 20, '#');
  const std::string next = test::make_update_package(
      {{"korvel", big_program, '0', 0755}, {"data.bin", std::string(4 << 20, 'x')}, {"version", "1.3.0"}});
  server.route("/v2", {200, publish("1.3.0", next)});
  auto cfg = config({server.url("/v2")});
  // The second updater acts as the installed 1.2.0 would, so 1.3.0 is a normal step up.
  cfg.current_version = "1.2.0";
  Updater second(cfg);
  auto o2 = second.check();
  // Microseconds, from a kill right after the fork up to 150 ms, so that different steps of the
  // install are cut off.
  for (int delay_us : {0, 2000, 10000, 40000, 150000}) {
    // Downloaded anew in each round, because an install that gets to its end removes its download.
    fs::path file = second.download(
        *o2, [](uint64_t) {}, [](uint64_t) {});
    // The child must leave through _exit on every path. Returning would run the rest of the test a
    // second time, and a normal exit could run cleanup that belongs to the parent.
    pid_t child = fork();
    if (child == 0) {
      try {
        second.install(*o2, file);
      } catch (...) { _exit(1); }
      _exit(0);
    }
    usleep(delay_us);
    kill(child, SIGKILL);
    // Waits until the child is really gone, so nothing changes on disk while the result is
    // examined.
    waitpid(child, nullptr, 0);
    // Asked with 1.1.338 as the running version, so that both 1.2.0 and 1.3.0 count as newer and
    // one of them has to be found.
    auto program = newer_installed_program(tmp.path() / "app", "1.1.338");
    ASSERT_TRUE(program) << delay_us;
    const std::string text = tmp.read(fs::relative(*program, tmp.path()).string());
    // Either the old program or the complete new one is fine, depending on when the kill came; a
    // half-written file would equal neither.
    EXPECT_TRUE(text == kProgram || text == big_program) << delay_us;
    std::error_code ec;
    fs::remove_all(tmp.path() / "app/versions/1.3.0", ec); // start the next round from 1.2.0
    // If the install got as far as the switch, the link now names the folder just deleted, so it
    // is set back to 1.2.0 by hand.
    fs::remove(tmp.path() / "app/current", ec);
    fs::create_directory_symlink("versions/1.2.0", tmp.path() / "app/current");
    // A killed child cannot tidy up after itself. Entries whose names start with a dot are cleared
    // so that the next round does not meet them.
    for (const auto& e : fs::directory_iterator(tmp.path() / "app"))
      if (e.path().filename().string().starts_with(".")) fs::remove_all(e.path(), ec);
  }
}
