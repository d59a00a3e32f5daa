// Edge cases of the shared helpers the rest of the program leans on.
#include "core/ascii.hpp"
#include "core/base64.hpp"
#include "core/guarded.hpp"
#include "core/json.hpp"
#include "core/quote.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <thread>

using namespace korvel;

namespace {

TEST(Guarded, AHolderThatFailsPoisonsTheLock) {
  Guarded<int> g(1);
  { *g.lock() = 2; }
  EXPECT_FALSE(g.poisoned());
  EXPECT_THROW(
      {
        auto l = g.lock();
        *l = 3;
        throw std::runtime_error("task failed");
      },
      std::runtime_error);
  EXPECT_TRUE(g.poisoned());
  try {
    g.lock();
    FAIL() << "lock() succeeded on a poisoned lock";
  } catch (const Error& e) { EXPECT_STREQ(e.what(), "poisoned lock: another task failed inside"); }
  // A refused lock() does not keep the mutex: other threads get the same refusal.
  std::thread([&] { EXPECT_THROW(g.lock(), Error); }).join();
}

TEST(Guarded, ALockTakenWhileUnwindingDoesNotPoison) {
  Guarded<int> g(0);
  struct Cleanup {
    Guarded<int>& g;
    ~Cleanup() { *g.lock() += 1; } // runs during unwinding, but does not fail itself
  };
  try {
    Cleanup c{g};
    throw std::runtime_error("elsewhere");
  } catch (...) {}
  EXPECT_FALSE(g.poisoned());
  EXPECT_EQ(*g.lock(), 1);
}

TEST(DebugQuote, Cases) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain.txt", R"("plain.txt")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {std::string("\0", 1), R"("\0")"},
      {"\t\r\n", R"("\t\r\n")"},
      {"\x1b[0m", R"("\u{1b}[0m")"},
      {"\x7f", R"("\u{7f}")"},
      {"\xC2\x85", R"("\u{85}")"},       // C1 control
      {"\xE2\x80\xA8", R"("\u{2028}")"}, // line separator
      {"\xEF\xBB\xBF", R"("\u{feff}")"}, // byte-order mark
      {"'single'", R"("'single'")"},     // single quotes stay
      {"caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x8E\xAE", "\"caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x8E\xAE\""},
      {"a\xff", "\"a\xEF\xBF\xBD\""}, // invalid UTF-8 shown as U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(debug_quote(c.in), c.out) << c.in;
}

TEST(AsciiCase, FoldsOnlyAsciiLettersWhateverTheLocale) {
  // A UTF-8 locale may fold bytes of its own; protocol words must not change with it.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(ascii_lower("WSS://Host.EXAMPLE:8443/Path"), "wss://host.example:8443/path");
  EXPECT_EQ(ascii_lower("Image/SVG+XML; Charset=UTF-8"), "image/svg+xml; charset=utf-8");
  EXPECT_EQ(ascii_lower("\xC3\x84\xC3\xA4 \xC4\xB0I"), "\xC3\x84\xC3\xA4 \xC4\xB0i"); // UTF-8 bytes untouched
  EXPECT_TRUE(iequals_ascii("HTTPS", "https"));
  EXPECT_FALSE(iequals_ascii("https", "http"));
  EXPECT_FALSE(iequals_ascii("\xC3\x84", "\xC3\xA4"));
  EXPECT_EQ(find_ascii_ci("<p><SCRIPT src=x>", "<script"), 3u);
  EXPECT_EQ(find_ascii_ci("<script><Script>", "<script", 1), 8u);
  EXPECT_EQ(find_ascii_ci("<scrip", "<script"), std::string_view::npos);
  EXPECT_EQ(find_ascii_ci("abc", "b", 10), std::string_view::npos);
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (size_t n = 0; n <= all.size(); n += 1) {
    std::string s = all.substr(0, n);
    auto e = base64::encode(s);
    EXPECT_EQ(e.size() % 4, 0u);
    EXPECT_EQ(base64::decode(e), s) << n;
  }
}

TEST(Base64, RejectsEveryNonCanonicalForm) {
  for (const char* bad : {"Zh==", "Zm9=", "Zm+=", "Zg==Zg==", "Zg=", "Zg===", "Zm9v====", "Zm9v=", "Zm_v", "Zm9v\r\n",
                          " Zm9v", "Zm9\xC3\xA9"})
    EXPECT_FALSE(base64::decode(bad).has_value()) << bad;
  EXPECT_EQ(base64::decode("+/+/"), std::string("\xfb\xff\xbf", 3));
}

TEST(JsonText, EscapesAndNumbers) {
  boost::json::object o;
  o["ctl"] = std::string("\x01\x1f\x7f/\b\f", 6);
  o["big"] = static_cast<uint64_t>(18446744073709551615ull);
  o["neg"] = static_cast<int64_t>(-9223372036854775807ll - 1);
  o["arr"] = boost::json::array{1.0, 1e-5, 1e-6, -0.0, 1e15};
  EXPECT_EQ(json::to_text(o),
            "{\"ctl\":\"\\u0001\\u001f\x7f/\\b\\f\",\"big\":18446744073709551615,"
            "\"neg\":-9223372036854775808,\"arr\":[1.0,0.00001,1e-6,-0.0,1000000000000000.0]}");
  EXPECT_EQ(json::sanitize_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // surrogate
  EXPECT_FALSE(json::is_valid_utf8("\xC0\xAF"));                                          // overlong
  EXPECT_TRUE(json::is_valid_utf8("\xF4\x8F\xBF\xBF"));
  EXPECT_FALSE(json::is_valid_utf8("\xF4\x90\x80\x80"));
}

} // namespace
