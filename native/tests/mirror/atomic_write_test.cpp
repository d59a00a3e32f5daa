// Writes that bypass the page cache must keep every byte in place whatever the shape of
// the writes: aligned runs go past the cache, anything else (a short tail, an odd
// offset or address) goes through it from then on, and the file is the same.
#include "mirror/atomic_write.hpp"

#include "support/temp_tree.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <new>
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

TEST(AtomicWriterUncached, EveryShapeOfWriteKeepsTheBytes) {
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

} // namespace
} // namespace korvel::mirror
