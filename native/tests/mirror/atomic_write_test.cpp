// Writes that bypass the page cache must keep every byte in place whatever the shape of
// the writes: aligned runs go past the cache, anything else (a short tail, an odd
// offset or address) goes through it from then on, and the file is the same.
#include "mirror/atomic_write.hpp"

#include "support/temp_tree.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace korvel::mirror {
namespace {

constexpr std::size_t kAlign = AtomicWriter::kDirectAlign;

struct AlignedBuffer {
  static constexpr std::size_t kSize = 16 * kAlign;
  struct Free {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t(kAlign)); }
  };
  std::unique_ptr<char[], Free> data{static_cast<char*>(::operator new[](kSize, std::align_val_t(kAlign)))};
  AlignedBuffer() {
    for (std::size_t i = 0; i < kSize; ++i) data[i] = static_cast<char>((i * 131 + i / 977) % 251);
  }
  std::string_view at(std::size_t offset, std::size_t size) const { return {data.get() + offset, size}; }
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kAuditArch = 0;
#endif

// Runs `fn` on a thread of its own on which the kernel refuses to clear O_DIRECT from a
// descriptor (fcntl F_SETFL without the flag fails with EINVAL): the filter binds that
// thread only and ends with it. Answers false when the system has no such filters.
bool run_where_clearing_direct_fails(const std::function<void()>& fn) {
  bool installed = false;
  std::thread t([&] {
    auto low_word = [](std::size_t offset) { return std::uint32_t(offset); }; // little-endian
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 0, 6),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fcntl, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_word(offsetof(seccomp_data, args[1]))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_SETFL, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low_word(offsetof(seccomp_data, args[2]))),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_DIRECT, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
    };
    sock_fprog prog{static_cast<unsigned short>(std::size(code)), code};
    if (kAuditArch == 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0)
      return;
    installed = true;
    try {
      fn();
    } catch (const std::exception& e) { ADD_FAILURE() << e.what(); }
  });
  t.join();
  return installed;
}

// A table of write shapes, each written through one writer and committed.
void write_every_shape() {
  const AlignedBuffer buf;
  struct Piece {
    std::size_t offset, size;
  };
  using Call = std::vector<Piece>; // one write() of these pieces
  struct Case {
    const char* name;
    std::vector<Call> calls;
  } cases[] = {
      {"aligned blocks, several per call", {{{0, 2 * kAlign}}, {{2 * kAlign, kAlign}, {4 * kAlign, 3 * kAlign}}}},
      {"aligned blocks, then a short tail", {{{0, 4 * kAlign}}, {{kAlign, 100}}}},
      {"a short piece first, aligned ones after", {{{0, 100}}, {{kAlign, 2 * kAlign}}}},
      {"an aligned length from an odd address", {{{0, kAlign}}, {{1, kAlign}}, {{0, kAlign}}}},
      {"aligned and short pieces in one call", {{{0, kAlign}, {kAlign, 10}, {0, kAlign}}}},
      {"empty pieces among aligned ones", {{{0, 0}}, {{0, kAlign}, {kAlign, 0}}, {}}},
      {"nothing at all", {}},
  };
  for (const auto& c : cases) {
    test::TempTree t;
    const fs::path root = t.mkdir("game");
    const fs::path target = root / "big.bin";
    std::string expected;
    {
      AtomicWriter w(root, target);
      w.bypass_cache(); // false on a file system without such writes: then all is cached
      for (const auto& call : c.calls) {
        std::vector<std::string_view> pieces;
        for (const auto& p : call) {
          pieces.push_back(buf.at(p.offset, p.size));
          expected += pieces.back();
        }
        w.write(pieces);
      }
      EXPECT_EQ(w.bytes_written(), expected.size()) << c.name;
      w.commit();
    }
    EXPECT_EQ(read_file(target), expected) << c.name;
    EXPECT_FALSE(fs::exists(temp_sibling_path(target))) << c.name;
  }
}

TEST(AtomicWriterUncached, EveryShapeOfWriteKeepsTheBytes) { write_every_shape(); }

// Should the flag refuse to go, the writer opens the file again without it rather than
// failing the write it cannot make directly.
TEST(AtomicWriterUncached, EveryShapeKeepsTheBytesWhenTheFlagCannotBeCleared) {
  {
    // Without direct writes nothing would clear the flag, and the case would pass unseen.
    test::TempTree t;
    const fs::path root = t.mkdir("probe");
    AtomicWriter w(root, root / "probe.bin");
    if (!w.bypass_cache()) GTEST_SKIP() << "the temporary folder's file system takes no direct writes";
  }
  if (!run_where_clearing_direct_fails(write_every_shape)) GTEST_SKIP() << "no seccomp filters here";
}

} // namespace
} // namespace korvel::mirror
