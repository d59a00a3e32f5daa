#include "core/base64.hpp"
#include "core/json.hpp"
#include "core/quote.hpp"
#include "core/sha256.hpp"

#include <gtest/gtest.h>

using namespace korvel;

TEST(JsonText, DoublesUseShortestFormWithDecimalPoint) {
  struct Case {
    double in;
    const char* out;
  };
  const Case cases[] = {
      {12.0, "12.0"}, {0.0, "0.0"},   {-3.5, "-3.5"},     {1.7e9, "1700000000.0"}, {1700000000.123, "1700000000.123"},
      {0.1, "0.1"},   {1e16, "1e16"}, {1.5e-7, "1.5e-7"},
  };
  for (const auto& c : cases) {
    std::string s;
    json::append_double(s, c.in);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(JsonText, KeepsKeyOrderAndRepairsInvalidUtf8) {
  boost::json::object o;
  o["z"] = 1;
  o["a"] = "x\xff y\n";
  o["m"] = nullptr;
  EXPECT_EQ(json::to_text(o), "{\"z\":1,\"a\":\"x\xEF\xBF\xBD y\\n\",\"m\":null}");
}

// Long plain runs are scanned several bytes at a time: every byte that needs care must
// still be seen wherever it falls in such a run, near its start, middle or end.
TEST(JsonText, EscapesAndChecksEveryByteWhereverItFalls) {
  struct Case {
    std::string byte, escaped;
    bool valid;
  };
  const Case cases[] = {
      {"\"", "\\\"", true},
      {"\\", "\\\\", true},
      {"\n", "\\n", true},
      {"\x1f", "\\u001f", true},
      {std::string(1, '\0'), "\\u0000", true},
      {"\x7f", "\x7f", true},
      {" ", " ", true},
      {"\xC3\xA9", "\xC3\xA9", true},
      {"\xE2\x82\xAC", "\xE2\x82\xAC", true},
      {"\xFF", "\xEF\xBF\xBD", false},
      {"\xC3", "\xEF\xBF\xBD", false},
  };
  for (const auto& c : cases) {
    for (size_t at = 0; at <= 19; ++at) {
      const std::string head(at, 'a'), tail(19 - at, 'b');
      const std::string text = head + c.byte + tail;
      EXPECT_EQ(json::to_text(boost::json::value(text)), "\"" + head + c.escaped + tail + "\"") << at;
      EXPECT_EQ(json::is_valid_utf8(text), c.valid) << at;
      EXPECT_EQ(json::sanitize_utf8(text), c.valid ? text : head + "\xEF\xBF\xBD" + tail) << at;
    }
  }
}

TEST(Base64, StrictDecodingRejectsNonCanonicalInput) {
  EXPECT_EQ(base64::encode(""), "");
  EXPECT_EQ(base64::encode("f"), "Zg==");
  EXPECT_EQ(base64::encode("fo"), "Zm8=");
  EXPECT_EQ(base64::encode("foo"), "Zm9v");
  EXPECT_EQ(base64::decode("Zm9vYg==").value(), "foob");
  for (const char* bad : {"Zg", "Zh==", "Zm9=x", "Zg=a", "Z===", "Zm 9v", "Zm9v\n", "Zm-v", "=Zm9"})
    EXPECT_FALSE(base64::decode(bad).has_value()) << bad;
}

TEST(Sha256, HashesToLowerCaseHex) {
  EXPECT_EQ(Sha256::of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  Sha256 h;
  h.update("ab");
  h.update("c");
  EXPECT_EQ(h.hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(DebugQuote, EscapesLikeTheMessageTemplates) {
  EXPECT_EQ(debug_quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(debug_quote(std::string("x\0\t\r\n", 5)), "\"x\\0\\t\\r\\n\"");
  EXPECT_EQ(debug_quote("\x01\x7f"), "\"\\u{1}\\u{7f}\"");
  EXPECT_EQ(debug_quote("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
}
