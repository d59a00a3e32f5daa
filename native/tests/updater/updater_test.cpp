// The updater against a loopback update server, with a signing key made for the run.
#include "updater/updater.hpp"
#include "support/temp_dir.hpp"
#include "support/update_server.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace korvel;
using namespace korvel::updater;
using test::TarEntry;
using test::UpdateServer;
namespace fs = std::filesystem;

namespace {

const std::string kProgram = "#!/bin/sh\necho new\n";

struct Updates : ::testing::Test {
  test::TempDir tmp{"korvel-updates"};
  test::UpdateSigningKey key;
  UpdateServer server;

  UpdaterConfig config(std::vector<std::string> urls) {
    UpdaterConfig c;
    c.urls = std::move(urls);
    c.pubkey = key.public_key();
    c.current_version = "1.1.338";
    c.platform = "linux-x86_64";
    c.root = tmp.path() / "app";
    c.downloads = tmp.path() / "downloads";
    c.limits.total_timeout_s = 2;
    c.limits.connect_timeout_s = 2;
    return c;
  }

  // Publishes `package` as version `version` at /pkg/<version>, signed by `signature`
  // (the package's own signature unless given).
  std::string publish(const std::string& version, const std::string& package, std::string signature = "") {
    if (signature.empty()) signature = key.sign(package);
    server.route("/pkg/" + version, {200, package});
    return R"({"version":")" + version +
           R"(","notes":"Fixes","pub_date":"2026-12-01T00:00:00Z","platforms":{"linux-x86_64":{"url":")" +
           server.url("/pkg/" + version) + R"(","signature":")" + signature + R"("}}})";
  }

  static std::string good_package() {
    return test::make_update_package(
        {{"bin", "", '5', 0755}, {"korvel", kProgram, '0', 0755}, {"share/readme.txt", "hi"}});
  }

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
  const Case cases[] = {
      {"1.2.0", "1.2.0-beta.2", 1},       {"1.2.0-beta.10", "1.2.0-beta.2", 1}, {"1.2.0-beta", "1.2.0-2", 1},
      {"1.2.0-beta", "1.2.0-beta.1", -1}, {"v1.1.338", "1.1.338", 0},           {"1.10.0", "1.9.9", 1},
      {"1.1.337", "1.1.338", -1},         {"2.0.0+build.7", "2.0.0", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.want) << c.a << " vs " << c.b;
  EXPECT_THROW(compare_versions("1.2", "1.2.0"), std::invalid_argument);
}

TEST_F(Updates, CheckTriesTheEndpointsInOrderAndOffersOnlyNewerVersions) {
  server.route("/none", {204, ""});
  EXPECT_FALSE(Updater(config({server.url("/none")})).check());

  server.route("/newer", {200, publish("1.2.0", good_package())});
  server.route("/hang", {0, "", true});
  server.route("/broken", {500, "oops"});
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

  for (const char* v : {"1.1.338", "1.1.2", "0.9.0"}) {
    server.route("/old", {200, publish(v, good_package())});
    EXPECT_FALSE(Updater(config({server.url("/old")})).check()) << v;
  }
  try {
    Updater(config({UpdateServer::refusing_url("/a"), server.url("/broken")})).check();
    FAIL() << "expected an error";
  } catch (const UpdateError& e) {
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
  fs::path file = u.download(
      *offer, [&](uint64_t t) { total = t; }, [&](uint64_t n) { received += n, chunks++; });
  EXPECT_EQ(total, package.size());
  EXPECT_EQ(received, package.size());
  EXPECT_GE(chunks, 1);
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all); // private folder

  u.install(*offer, file);
  EXPECT_EQ(fs::read_symlink(tmp.path() / "app/current"), "versions/1.2.0");
  EXPECT_EQ(tmp.read("app/current/korvel"), kProgram);
  EXPECT_EQ(tmp.read("app/versions/1.2.0/share/readme.txt"), "hi");
  EXPECT_FALSE(fs::exists(file.parent_path())); // the download is gone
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
  const std::string good = good_package();
  std::string tampered = good;
  tampered[tampered.size() / 2] ^= 0x20;
  test::UpdateSigningKey other;
  const Case cases[] = {
      {"tampered", tampered, key.sign(good), "the update's signature does not match its contents"},
      {"other key", good, other.sign(good), "the update was signed with another key"},
      {"traversal", test::make_update_package({{"korvel", kProgram, '0', 0755}, {"../../x", "boom"}}), "",
       "the update package holds a name that leaves its folder: ../../x"},
      {"absolute", test::make_update_package({{"/tmp/x", "boom"}}), "",
       "the update package holds an absolute or empty name"},
      {"link", test::make_update_package({{"korvel", "", '2', 0777, "/bin/sh"}}), "",
       "the update package holds an entry that is not a file or a folder: korvel"},
      {"no program", test::make_update_package({{"readme", "x"}}), "", "the update package holds no program"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string version = "1.3." + std::to_string(n++);
    server.route("/c", {200, publish(version, c.package, c.signature)});
    Updater u(config({server.url("/c")}));
    auto offer = u.check();
    ASSERT_TRUE(offer) << c.name;
    fs::path file = u.download(
        *offer, [](uint64_t) {}, [](uint64_t) {});
    try {
      u.install(*offer, file);
      ADD_FAILURE() << c.name << ": installed";
    } catch (const UpdateError& e) { EXPECT_EQ(std::string(e.what()), c.error) << c.name; }
    EXPECT_TRUE(versions_untouched()) << c.name;
    EXPECT_FALSE(fs::exists(tmp.path() / "app/current")) << c.name;
    EXPECT_FALSE(fs::exists(tmp.path() / "x")) << c.name;
  }
  // Nothing half-unpacked is left beside the versions either.
  for (const auto& e : fs::directory_iterator(tmp.path() / "app")) ADD_FAILURE() << "left behind: " << e.path();

  // An older offer is refused at install time too (a downgrade never switches).
  Offer older{"1.0.0", "", "", server.url("/pkg/x"), key.sign(good)};
  EXPECT_THROW(Updater(config({})).install(older, tmp.write("dl/p.tar.gz", good)), UpdateError);

  auto small = config({server.url("/c")});
  small.limits.max_bytes = 64;
  server.route("/big", {200, publish("1.4.0", good)});
  small.urls = {server.url("/big")};
  Updater u(small);
  auto offer = u.check();
  ASSERT_TRUE(offer);
  EXPECT_THROW(u.download(
                   *offer, [](uint64_t) {}, [](uint64_t) {}),
               UpdateError);
  EXPECT_TRUE(fs::is_empty(tmp.path() / "downloads"));
}

TEST_F(Updates, AKillDuringInstallLeavesARunnableVersion) {
  // A first version installed, then the next one installed by a child that is killed
  // at ever later moments: `current` always names a complete version.
  const std::string package = good_package();
  server.route("/v1", {200, publish("1.2.0", package)});
  Updater first(config({server.url("/v1")}));
  auto o1 = first.check();
  first.install(*o1, first.download(
                         *o1, [](uint64_t) {}, [](uint64_t) {}));

  std::string big_program = kProgram + std::string(4 << 20, '#');
  const std::string next =
      test::make_update_package({{"korvel", big_program, '0', 0755}, {"data.bin", std::string(4 << 20, 'x')}});
  server.route("/v2", {200, publish("1.3.0", next)});
  auto cfg = config({server.url("/v2")});
  cfg.current_version = "1.2.0";
  Updater second(cfg);
  auto o2 = second.check();
  for (int delay_us : {0, 2000, 10000, 40000, 150000}) {
    fs::path file = second.download(
        *o2, [](uint64_t) {}, [](uint64_t) {});
    pid_t child = fork();
    if (child == 0) {
      try {
        second.install(*o2, file);
      } catch (...) { _exit(1); }
      _exit(0);
    }
    usleep(delay_us);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    auto program = newer_installed_program(tmp.path() / "app", "1.1.338");
    ASSERT_TRUE(program) << delay_us;
    const std::string text = tmp.read(fs::relative(*program, tmp.path()).string());
    EXPECT_TRUE(text == kProgram || text == big_program) << delay_us;
    std::error_code ec;
    fs::remove_all(tmp.path() / "app/versions/1.3.0", ec); // start the next round from 1.2.0
    fs::remove(tmp.path() / "app/current", ec);
    fs::create_directory_symlink("versions/1.2.0", tmp.path() / "app/current");
    for (const auto& e : fs::directory_iterator(tmp.path() / "app"))
      if (e.path().filename().string().starts_with(".")) fs::remove_all(e.path(), ec);
  }
}
