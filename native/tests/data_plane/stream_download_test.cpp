/*
 * Downloads bodies from a fake data plane into a mirror folder and checks that the target ends up
 * either as the whole verified body or as it was before. SetUp serves a body of 200000 bytes and
 * puts an older file at the target; run() downloads over it and gives back "ok" with the size, or
 * the error text. Faults are injected per address prefix just before the download that should meet
 * them. The transfer limits are shared by the process, so they are shortened in SetUp and put back
 * in TearDown.
 */
#include "sync/stream_download.hpp"
#include "core/error.hpp"
#include "core/sha256.hpp"
#include "support/fake_data_plane.hpp"
#include "support/temp_dir.hpp"
#include "support/time_scale.hpp"
#include "sync/http_transfer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace korvel;
using namespace std::chrono_literals;
using korvel::test::Fault;
using korvel::test::FaultSpec;
namespace fs = std::filesystem;

namespace {

class StreamDownload : public ::testing::Test {
protected:
  void SetUp() override {
    port_ = server_.listen();
    // A stalled body fails within a second or two; a crowded machine gets the scaled
    // bound, so a healthy body that pauses there is not taken for a stall.
    sync::transfer_limits().stall_timeout_s = std::chrono::ceil<std::chrono::seconds>(test::scaled(1s)).count();
    root_ = tmp_.sub("mirror");
    // The failure tests look for this text afterwards to prove that the target was not touched.
    tmp_.write("mirror/art/sprite.png", "old content");
    body_ = std::string(200000, '\0');
    // The pattern repeats every 251 bytes, a prime, so losing or shifting a power-of-two block
    // changes the content and with it the hash.
    for (size_t i = 0; i < body_.size(); ++i) body_[i] = static_cast<char>((i * 7919) % 251);
    hash_ = Sha256::of(body_);
    server_.serve_bytes("/blob/sprite", body_);
  }
  void TearDown() override { sync::transfer_limits() = {}; }

  // The token is in the query so that the tests can look for it in error messages.
  std::string address(const std::string& path = "/blob/sprite") {
    return "http://127.0.0.1:" + std::to_string(port_) + path + "?token=secret-token";
  }
  fs::path target() const { return fs::path(root_) / "art" / "sprite.png"; }
  // Announces body_.size() whatever the address, so bodies of another size must be downloaded by a
  // direct call.
  std::string run(const std::string& addr, const std::string& expected) {
    try {
      auto n = sync::stream_download(addr, root_, target(), expected, body_.size());
      return "ok " + std::to_string(n);
    } catch (const Error& e) { return e.what(); }
  }
  // Searches the whole mirror, since a temporary file may lie in any of its folders.
  bool temp_files_left() const {
    for (auto& e : fs::recursive_directory_iterator(root_))
      if (e.path().string().ends_with(".sync.tmp")) return true;
    return false;
  }

  test::TempDir tmp_;
  test::FakeDataPlane server_;
  unsigned short port_ = 0;
  std::string root_, body_, hash_;
};

TEST_F(StreamDownload, ReplacesTheTargetWithTheVerifiedBody) {
  EXPECT_EQ(run(address(), hash_), "ok " + std::to_string(body_.size()));
  EXPECT_EQ(tmp_.read("mirror/art/sprite.png"), body_);
  EXPECT_FALSE(temp_files_left());
}

TEST_F(StreamDownload, CreatesMissingFolders) {
  auto deep = fs::path(root_) / "a" / "b" / "c.bin";
  sync::stream_download(address(), root_, deep, hash_, body_.size());
  EXPECT_EQ(tmp_.read("mirror/a/b/c.bin"), body_);
}

// Every failure leaves the old file whole and no temporary file behind.
TEST_F(StreamDownload, FailuresNeverDamageTheMirror) {
  struct Case {
    const char* name;
    FaultSpec fault;
    const char* error_prefix;
  };
  // A cut body with a declared length is noticed by the transfer itself; without one the end looks
  // normal and the hash alone tells. The stall row ends soon because SetUp shortened the stall
  // limit.
  const Case cases[] = {
      {"404", {Fault::Status, 404, "gone", "text/plain"}, "HTTP 404 Not Found"},
      {"500", {Fault::Status, 500, "", "text/plain"}, "HTTP 500 Internal Server Error"},
      {"truncated with length", {Fault::TruncateWithLength}, "stream error: "},
      {"truncated without length", {Fault::TruncateNoLength}, "hash mismatch: expected "},
      {"reset mid-body", {Fault::ResetMidBody}, "stream error: "},
      {"stall", {Fault::Stall}, "stream error: "},
      {"wrong bytes", {Fault::WrongBody}, "hash mismatch: expected "},
      {"oversize", {Fault::Oversize}, "stream error: the body is larger than the announced"},
  };
  for (const auto& c : cases) {
    // The target is not rewritten between rows, so damage done by one row would also show in those
    // after it.
    server_.inject("/blob/sprite", c.fault);
    std::string result = run(address(), hash_);
    EXPECT_EQ(result.rfind(c.error_prefix, 0), 0u) << c.name << ": " << result;
    EXPECT_EQ(result.find("secret-token"), std::string::npos) << c.name << ": " << result;
    EXPECT_EQ(tmp_.read("mirror/art/sprite.png"), "old content") << c.name;
    EXPECT_FALSE(temp_files_left()) << c.name;
  }
}

// Bodies of many blocks go through the sink's hashing and writing threads: the same
// faults end the same way, and a whole body lands whole.
TEST_F(StreamDownload, LargeBodiesMeetTheSameFaultsTheSameWay) {
  // 9437261 bytes: nine whole MiB and 77 bytes more, so the last block is a partial one.
  std::string large(9 * (1 << 20) + 77, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 31 + i / 65536) % 253);
  const std::string large_hash = Sha256::of(large);
  server_.serve_bytes("/blob/large", large);
  auto run_large = [&] {
    try {
      return "ok " +
             std::to_string(sync::stream_download(address("/blob/large"), root_, target(), large_hash, large.size()));
    } catch (const Error& e) { return std::string(e.what()); }
  };
  const std::pair<Fault, const char*> faults[] = {
      {Fault::TruncateWithLength, "stream error: "},
      {Fault::TruncateNoLength, "hash mismatch: expected "},
      {Fault::ResetMidBody, "stream error: "},
      {Fault::WrongBody, "hash mismatch: expected "},
      {Fault::Oversize, "stream error: the body is larger than the announced"},
  };
  for (const auto& [fault, prefix] : faults) {
    server_.inject("/blob/large", {fault});
    std::string result = run_large();
    EXPECT_EQ(result.rfind(prefix, 0), 0u) << int(fault) << ": " << result;
    EXPECT_EQ(tmp_.read("mirror/art/sprite.png"), "old content") << int(fault);
    EXPECT_FALSE(temp_files_left()) << int(fault);
  }
  // Nothing is injected before this run, so it also shows that the earlier failures do not spoil a
  // later download to the same target.
  EXPECT_EQ(run_large(), "ok " + std::to_string(large.size()));
  EXPECT_EQ(tmp_.read("mirror/art/sprite.png"), large);
  EXPECT_FALSE(temp_files_left());
}

TEST_F(StreamDownload, SlowButSteadyBodiesSucceed) {
  std::string small(3000, 'x');
  server_.serve_bytes("/blob/small", small);
  // The body arrives in small pieces; a slow transfer that keeps moving must not be taken for a
  // stalled one.
  server_.inject("/blob/small", {Fault::Trickle});
  EXPECT_EQ(sync::stream_download(address("/blob/small"), root_, target(), Sha256::of(small), small.size()),
            small.size());
}

TEST_F(StreamDownload, HashComparisonIsExactText) {
  std::string upper = hash_;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Upper case spells the same digest, yet it is refused: the expected hash must be in lower case,
  // as the computed one is.
  EXPECT_EQ(run(address(), upper).rfind("hash mismatch: expected " + upper + ", got " + hash_, 0), 0u);
}

TEST_F(StreamDownload, UnreachableServerIsARequestFailureWithoutTheToken) {
  // The port number is kept, so the connection itself fails and the error differs from those of a
  // broken body.
  server_.stop();
  std::string result = run(address(), hash_);
  EXPECT_EQ(result.rfind("request failed: ", 0), 0u) << result;
  EXPECT_EQ(result.find("secret-token"), std::string::npos) << result;
}

TEST_F(StreamDownload, NeverWritesThroughALinkedFolder) {
  auto outside = tmp_.sub("outside");
  // The path below "linked" looks as if it were inside the root, but it resolves to a folder
  // outside.
  fs::create_directory_symlink(outside, fs::path(root_) / "linked");
  std::string result;
  try {
    sync::stream_download(address(), root_, fs::path(root_) / "linked" / "x.png", hash_, body_.size());
    result = "ok";
  } catch (const Error& e) { result = e.what(); }
  EXPECT_NE(result, "ok");
  // Being empty rules out a leftover temporary file as well as the finished one.
  EXPECT_TRUE(fs::is_empty(outside));
}

} // namespace
