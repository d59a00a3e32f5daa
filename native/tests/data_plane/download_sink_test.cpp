// The download sink hashes and writes on threads of its own: whatever the chunking and
// however the body falls on its blocks, the file and the digest must be exactly the
// body's, and nothing may be left behind when the download is given up.
#include "sync/download_sink.hpp"
#include "core/error.hpp"
#include "core/sha256.hpp"
#include "mirror/atomic_write.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

using namespace korvel;
namespace fs = std::filesystem;

namespace {

constexpr size_t MiB = 1 << 20;

std::string body_of(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7919 + i / 4099) % 251);
  return s;
}

bool temp_files_left(const fs::path& root) {
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.path().string().ends_with(".sync.tmp")) return true;
  return false;
}

struct DownloadSinkTest : ::testing::Test {
  test::TempDir tmp;
  fs::path root = tmp.sub("mirror");
  fs::path target = root / "big.bin";

  std::unique_ptr<sync::DownloadSink> sink() {
    return std::make_unique<sync::DownloadSink>(std::make_unique<mirror::AtomicWriter>(root, target));
  }
};

// Sizes around the block size and past the ring's length (so blocks are reused and
// write-back runs), each in small odd chunks and in chunks larger than a block.
TEST_F(DownloadSinkTest, FileAndDigestAreTheBodyWhateverTheChunking) {
  const size_t sizes[] = {0, 1, MiB - 1, MiB, MiB + 1, 9 * MiB + 3, 17 * MiB};
  const size_t chunks[] = {7919, 3 * MiB + 5};
  for (size_t size : sizes)
    for (size_t chunk : chunks) {
      const std::string body = body_of(size);
      auto s = sink();
      for (size_t at = 0; at < body.size(); at += chunk) s->append(std::string_view(body).substr(at, chunk));
      EXPECT_EQ(s->finish(), Sha256::of(body)) << size << " in chunks of " << chunk;
      s->commit();
      EXPECT_EQ(tmp.read("mirror/big.bin"), body) << size << " in chunks of " << chunk;
      EXPECT_FALSE(temp_files_left(root));
    }
}

TEST_F(DownloadSinkTest, GivingUpMidwayLeavesNoTemporaryFile) {
  for (size_t size : {MiB / 2, 12 * MiB}) { // without and with workers
    const std::string body = body_of(size);
    auto s = sink();
    s->append(body);
    s.reset(); // the transfer failed: no finish(), no commit()
    EXPECT_FALSE(temp_files_left(root)) << size;
    EXPECT_FALSE(fs::exists(target)) << size;
  }
}

// A write that fails (here: the process's file size limit) fails the download with
// "tmp write failed: " and the system's text, from the next block on or at the end.
TEST_F(DownloadSinkTest, AFailedWriteIsReportedAndLeavesNothing) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct Case {
    size_t size, limit;
  } cases[] = {{MiB / 2, MiB / 4}, {12 * MiB, 2 * MiB}, {3 * MiB, 2 * MiB + 1}};
  for (const auto& c : cases) {
    rlimit lim = saved;
    lim.rlim_cur = c.limit;
    setrlimit(RLIMIT_FSIZE, &lim);
    std::string error;
    try {
      auto s = sink();
      const std::string body = body_of(c.size);
      for (size_t at = 0; at < body.size(); at += 65536) s->append(std::string_view(body).substr(at, 65536));
      s->finish();
      error = "finished";
    } catch (const Error& e) { error = e.what(); }
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(error.rfind("tmp write failed: File too large", 0), 0u) << c.size << ": " << error;
    EXPECT_FALSE(temp_files_left(root)) << c.size;
  }
  sigaction(SIGXFSZ, &old, nullptr);
}

} // namespace
