// The exact JSON text of the watcher's three event payloads.
#include "watcher/payloads.hpp"
#include "core/json.hpp"

#include <gtest/gtest.h>

namespace korvel::watcher {
namespace {

// Compares the payloads as exact JSON text, so key order, number format and escaping are checked
// together with the values. A second test covers how whole seconds and nanoseconds are joined into
// the one number used as modification time.
TEST(WatcherPayloads, KeysInOrderWithTheirTypes) {
  const std::string hash(64, 'f');
  LocalChangePayload change{"42", "scenes/main.tscn", 1234, 1700000000.5, hash, false, "modify"};
  EXPECT_EQ(json::to_text(change.to_json()),
            R"({"game_id":"42","path":"scenes/main.tscn","size":1234,"mtime":1700000000.5,"content_hash":")" + hash +
                R"(","is_binary":false,"kind":"modify"})");
  LocalChangePayload unknown_time{"42", "a.png", 0, 0.0, hash, true, "create"};
  // A time of zero must be written as 0.0 and not as 0, so the field keeps its floating-point
  // form, while size stays an integer.
  EXPECT_NE(json::to_text(unknown_time.to_json()).find(R"("size":0,"mtime":0.0,)"), std::string::npos);
  EXPECT_EQ(json::to_text(LocalDeletePayload{"7", "a/b.gd"}.to_json()), R"({"game_id":"7","path":"a/b.gd"})");
  EXPECT_EQ(json::to_text(WatcherErrorPayload{"7", "boom \"x\""}.to_json()),
            R"({"game_id":"7","message":"boom \"x\""})");
}

TEST(WatcherPayloads, ModificationTimeInSeconds) {
  struct Case {
    std::int64_t sec, nsec;
    double want;
  } cases[] = {{0, 0, 0.0}, {1700000000, 250000000, 1700000000.25}, {-5, 0, 0.0}, {12, 999999999, 12.999999999}};
  // 250000000 ns adds 0.25 s, while a time before the epoch, such as -5 s, becomes 0.0.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(mtime_seconds(c.sec, c.nsec), c.want) << c.sec << "." << c.nsec;
}

} // namespace
} // namespace korvel::watcher
