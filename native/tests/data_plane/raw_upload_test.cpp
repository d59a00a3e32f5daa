/*
 * Checks raw uploads from the address to the bytes that reach the server, and how refusals come
 * back as messages. The fixture starts a fake data plane and writes one file below a mirror root;
 * run() builds the address for a path, sends the file and folds the result or the error into one
 * string. The port must be known before an address is built, which is why SetUp listens first.
 */
#include "sync/raw_upload.hpp"
#include "core/error.hpp"
#include "core/sha256.hpp"
#include "support/fake_data_plane.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvel;
using korvel::test::Fault;
using korvel::test::FaultSpec;
namespace fs = std::filesystem;

namespace {

class RawUpload : public ::testing::Test {
protected:
  void SetUp() override {
    port_ = server_.listen();
    root_ = tmp_.sub("mirror");
    content_ = std::string(70000, 'q') + "tail";
    tmp_.write("mirror/art/a b.png", content_);
  }
  // The "+" and "#" in the token would change meaning if sent raw, so a missed escape shows in the
  // recorded target.
  sync::SyncEndpoint endpoint() { return {"http://127.0.0.1:" + std::to_string(port_), "tok+en#1", std::nullopt}; }
  std::string address(const std::string& path = "art/a b.png") {
    return sync::raw_upload_address(endpoint(), "My Game", path, std::nullopt);
  }
  // Success gives "ok " and the hash, failure the bare message, so one comparison covers both
  // outcomes.
  std::string run(const std::string& path = "art/a b.png") {
    try {
      return "ok " + sync::put_raw_file(address(path), root_, path, "7");
    } catch (const Error& e) { return e.what(); }
  }

  test::TempDir tmp_;
  test::FakeDataPlane server_;
  unsigned short port_ = 0;
  std::string root_, content_;
};

TEST(RawUploadAddress, EncodesEveryValueInTheFixedOrder) {
  sync::SyncEndpoint ep{"https://h/base", "t&k", "s 3"};
  EXPECT_EQ(sync::raw_upload_address(ep, "My#Game", "art/a b.png", std::nullopt),
            "https://h/base/sync/My%23Game/raw?path=art%2Fa%20b.png&token=t%26k&storage_backend=s%203");
  // Without a backend its parameter is left out altogether, not sent empty.
  ep.storage_backend.reset();
  EXPECT_EQ(sync::raw_upload_address(ep, "g", "\xC3\xA9.gd", std::string("abc")),
            "https://h/base/sync/g/raw?path=%C3%A9.gd&token=t%26k&expected_hash=abc");
}

TEST_F(RawUpload, StreamsTheFileAndAnswersTheServersHash) {
  EXPECT_EQ(run(), "ok " + Sha256::of(content_));
  auto reqs = server_.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "PUT");
  EXPECT_EQ(reqs[0].target, "/sync/My%20Game/raw?path=art%2Fa%20b.png&token=tok%2Ben%231");
  EXPECT_EQ(reqs[0].headers["content-type"], "application/octet-stream");
  EXPECT_EQ(reqs[0].headers["content-length"], std::to_string(content_.size()));
  // An Expect header would have the client wait for an interim answer before sending the body.
  EXPECT_EQ(reqs[0].headers.count("expect"), 0u);
  EXPECT_EQ(server_.uploaded("art/a b.png"), content_);
}

TEST_F(RawUpload, ServerRefusalsBecomeMessages) {
  const std::string long_body(1000, 'z');
  std::string multibyte;
  for (int i = 0; i < 400; ++i) multibyte += "\xC3\xA9";
  struct Case {
    const char* name;
    FaultSpec fault;
    std::string expected;
  };
  // The quoted body is cut at 300 characters, not bytes: the multibyte row keeps 300 two-byte
  // characters, 600 bytes. The Latin-1 byte E9 must come out as UTF-8 C3 A9.
  const Case cases[] = {
      {"conflict",
       {Fault::Status, 409, long_body, "text/plain"},
       "conflict: HTTP 409 Conflict: " + long_body.substr(0, 300)},
      {"characters not bytes",
       {Fault::Status, 409, multibyte, "text/plain"},
       "conflict: HTTP 409 Conflict: " + multibyte.substr(0, 600)},
      {"write blocked",
       {Fault::Status, 403, R"({"detail": {"code": "write_blocked"}})"},
       R"(write_blocked: HTTP 403 Forbidden: {"detail": {"code": "write_blocked"}})"},
      {"forbidden html", {Fault::Status, 403, "<b>no</b>", "text/html"}, "HTTP 403 Forbidden: <b>no</b>"},
      {"empty 500", {Fault::Status, 500, "", "text/plain"}, "HTTP 500 Internal Server Error: "},
      {"no new_hash", {Fault::Status, 200, R"({"hash":"x"})"}, "bad upload response: missing field `new_hash`"},
      {"latin-1 body",
       {Fault::Status, 404, "caf\xE9", "text/plain; charset=ISO-8859-1"},
       "HTTP 404 Not Found: caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    server_.inject("/sync/", c.fault);
    EXPECT_EQ(run(), c.expected) << c.name;
  }
}

TEST_F(RawUpload, OnlyRegularFilesBelowTheRootAreSent) {
  tmp_.sub("mirror/folder");
  fs::create_symlink(tmp_.write("secret.txt", "secret"), fs::path(root_) / "leak.txt");
  EXPECT_EQ(run("folder"), "folder does not exist locally");
  EXPECT_EQ(run("missing.png"), "missing.png does not exist locally");
  // The link lies inside the root but leads outside it; the refusal's wording is left open.
  EXPECT_NE(run("leak.txt").rfind("ok", 0), 0u);
  // All three refusals come before a request is made.
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(RawUpload, UnreachableServerFailsWithoutTheToken) {
  // port_ keeps its number, so the address now points where nothing listens.
  server_.stop();
  std::string result = run();
  EXPECT_EQ(result.rfind("upload failed: ", 0), 0u) << result;
  // The escaped token also begins with "tok", so this covers both spellings.
  EXPECT_EQ(result.find("tok"), std::string::npos) << result;
}

} // namespace
