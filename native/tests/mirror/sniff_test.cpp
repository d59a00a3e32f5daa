#include "mirror/sniff.hpp"

#include <gtest/gtest.h>

#include <string>

namespace korvel::mirror {
namespace {

TEST(LooksBinary, Table) {
  struct Case {
    std::string bytes;
    bool binary;
  } cases[] = {
      {"", false},
      {"plain ascii\n", false},
      {"caf\xc3\xa9 \xF0\x9F\x8E\xAE", false},
      {std::string("a\0b", 3), true},
      {"\x80", true},
      {"cut \xc3", true}, // a character cut off at the end
      {"\xF0\x9F\x8E", true},
      {"\xed\xa0\x80", true}, // a surrogate
      {"\xc0\xaf", true},     // an over-long form
      {"\x89PNG\r\n\x1a\n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(looks_binary(c.bytes), c.binary) << c.bytes;
}

} // namespace
} // namespace korvel::mirror
