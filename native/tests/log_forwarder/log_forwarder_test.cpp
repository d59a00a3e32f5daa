// The console filter, the forwarding rules and the "korvel://log" payload, on a
// forwarder built in the test (the process logger itself is exercised through
// korvel-headless in tests/headless).
#include "log_forwarder/log_forwarder.hpp"

#include "core/json.hpp"
#include "support/recording_events.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <boost/json.hpp>

#include <mutex>
#include <sstream>
#include <thread>

using namespace korvel;
using namespace korvel::log_forwarder;
namespace lv = spdlog::level;
namespace bj = boost::json;
using korvel::testing::RecordingEvents;

namespace {

TEST(LogFilter, LevelsPerTarget) {
  struct Case {
    const char* spec;
    const char* target;
    lv::level_enum level;
  };
  // An entry without "=" is a global level if it is a level name, otherwise a target at trace. A
  // spec that names targets only leaves the rest off, whereas an empty spec falls back to error
  // for everything.
  const Case cases[] = {
      {"info", "korvel::sync", lv::info},
      {"INFO", "korvel", lv::info},
      {"warn,korvel::sync=debug", "korvel::sync", lv::debug},
      {"warn,korvel::sync=debug", "korvel::store", lv::warn},
      {"warn,korvel::sync=debug", "korvel::sync::session", lv::debug},    // a prefix applies below it
      {"warn,korvel=info,korvel::sync=trace", "korvel::sync", lv::trace}, // longest prefix wins
      {"warn,korvel::sync=trace,korvel=info", "korvel::sync", lv::trace}, // whatever the order
      {"warn,korvel=info,korvel::sync=trace", "korvel::store", lv::info},
      {"korvel::sync=debug", "korvel::store", lv::off}, // no global level: off
      {"korvel::sync", "korvel::sync", lv::trace},      // bare target: everything
      {"debug,korvel::sync=off", "korvel::sync", lv::off},
      {"error, korvel::sync = info ", "korvel::sync", lv::info},         // blanks are trimmed
      {"korvel::sync=info,korvel::sync=error", "korvel::sync", lv::err}, // the later one wins
      {"", "korvel", lv::err},
      {"info,korvel::sync=loud", "korvel::sync", lv::info}, // invalid: skipped
  };
  for (const auto& c : cases)
    EXPECT_EQ(LogFilter::parse(c.spec).level_for(c.target), c.level) << c.spec << " / " << c.target;
}

TEST(LogFilter, MostVerboseLevelAndProblems) {
  EXPECT_EQ(LogFilter::parse("info").most_verbose(), lv::info);
  // The result spans the global level and the directives: warn alone would give warn, but the
  // debug of one target lowers it to debug.
  EXPECT_EQ(LogFilter::parse("warn,korvel::sync=debug").most_verbose(), lv::debug);
  EXPECT_EQ(LogFilter::parse("off").most_verbose(), lv::off);
  // Rejected entries are kept as written and in order, one for its empty target and one for its
  // unknown level. The valid "info" beside them still counts, so debug is refused and warn
  // admitted.
  auto f = LogFilter::parse("info,=debug,korvel::x=nope");
  EXPECT_EQ(f.problems(), (std::vector<std::string>{"=debug", "korvel::x=nope"}));
  EXPECT_FALSE(f.admits("korvel", lv::debug));
  EXPECT_TRUE(f.admits("korvel", lv::warn));
}

TEST(LogFilter, Style) {
  // An unset value and an unknown word both mean automatic, and letter case is ignored.
  EXPECT_EQ(parse_style(std::nullopt), spdlog::color_mode::automatic);
  EXPECT_EQ(parse_style("always"), spdlog::color_mode::always);
  EXPECT_EQ(parse_style("Never"), spdlog::color_mode::never);
  EXPECT_EQ(parse_style("auto"), spdlog::color_mode::automatic);
  EXPECT_EQ(parse_style("sometimes"), spdlog::color_mode::automatic);
}

// A forwarder with a console writing into a string, as the process logger would be
// built from `spec`, and one logger per target.
struct Rig {
  explicit Rig(const char* spec) {
    console = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    // Name, level and text only, with no time, so that the console can be compared as a whole
    // string. spdlog spells the level "warning" here, while the payload says "warn".
    console->set_pattern("%n %l %v");
    auto filter = LogFilter::parse(spec);
    // Read before the filter is moved into the forwarder on the next line.
    max = filter.most_verbose();
    forwarder = std::make_shared<LogForwarder>(std::move(filter), console, cell);
  }
  std::shared_ptr<spdlog::logger> logger(const char* target) {
    auto l = std::make_shared<spdlog::logger>(target, forwarder);
    // The logger drops anything below this level before the forwarder sees it. With "info" a debug
    // call ends here; with "error,korvel::sync=debug" every logger lets debug through and the
    // forwarder sorts the targets.
    l->set_level(max);
    return l;
  }
  // Kept out of the constructor so that a test can log while the cell is still empty, or set
  // on_emit first.
  void attach() { cell.offer(events); }
  std::string console_text() { return out.str(); }

  // Declared before the console because the sink keeps a reference to this stream; a logger must
  // not be used once its Rig is gone.
  std::ostringstream out;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> console;
  AppHandleCell cell;
  lv::level_enum max;
  std::shared_ptr<LogForwarder> forwarder;
  std::shared_ptr<RecordingEvents> events = std::make_shared<RecordingEvents>();
};

TEST(LogForwarder, DefaultFilterPrintsAndForwardsInfoAndAboveOnly) {
  Rig rig("info");
  rig.attach();
  auto sync = rig.logger("korvel::sync");
  sync->debug("[sync] noise");
  sync->info("[sync] routine");
  sync->warn("[sync] refusal");
  sync->error("[sync] failure");
  sync->critical("[sync] worse");
  EXPECT_EQ(rig.console_text(),
            "korvel::sync info [sync] routine\nkorvel::sync warning [sync] refusal\n"
            "korvel::sync error [sync] failure\nkorvel::sync critical [sync] worse\n");
  auto events = rig.events->all();
  ASSERT_EQ(events.size(), 4u);
  // The page knows no critical level, so the fourth line arrives as a second "error".
  const char* levels[] = {"info", "warn", "error", "error"};
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].name, "korvel://log");
    EXPECT_EQ(bj::parse(events[i].payload).at("level"), levels[i]);
  }
}

TEST(LogForwarder, DebugFilterPrintsDebugButNeverForwardsIt) {
  Rig rig("debug");
  rig.attach();
  // The logger and the filter both let debug through here, so the missing event comes from the
  // forwarding rule, which starts at info.
  rig.logger("korvel::sync")->debug("[sync] noise");
  EXPECT_EQ(rig.console_text(), "korvel::sync debug [sync] noise\n");
  EXPECT_TRUE(rig.events->all().empty());
}

TEST(LogForwarder, PerTargetDirectivesHideFromTheConsoleButNotFromThePage) {
  Rig rig("error,korvel::sync=debug");
  rig.attach();
  // The debug directive of korvel::sync sets the level of this logger too, so info gets as far as
  // the forwarder. There the console wants error for korvel::store and prints nothing, but the
  // event still goes out.
  rig.logger("korvel::store")->info("[store] opened");
  EXPECT_EQ(rig.console_text(), "");
  ASSERT_EQ(rig.events->all().size(), 1u);
  EXPECT_EQ(bj::parse(rig.events->all()[0].payload).at("target"), "korvel::store");
}

TEST(LogForwarder, NothingIsForwardedBeforeTheHandleOrFromItsOwnTarget) {
  Rig rig("info");
  // Printed only: the line is not kept and replayed when the handle arrives.
  rig.logger("korvel")->error("[sync] failed to open state store: early");
  rig.attach();
  rig.logger("korvel::log_forwarder")->info("[log-forwarder] frontend log forwarding enabled");
  rig.logger("korvel::log_forwarder::inner")->warn("below it");
  // Targets are matched by whole "::" segments, so the forwarder's own name and names below it are
  // left out, but a name that is merely similar is not.
  rig.logger("korvel::log_forwarde")->warn("a shorter target is someone else");
  EXPECT_NE(rig.console_text().find("early"), std::string::npos);
  EXPECT_NE(rig.console_text().find("frontend log forwarding enabled"), std::string::npos);
  auto events = rig.events->all();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(bj::parse(events[0].payload).at("target"), "korvel::log_forwarde");
}

TEST(LogForwarder, PayloadKeysInOrder) {
  Rig rig("info");
  rig.attach();
  const uint64_t before = now_ms();
  rig.logger("korvel::sync")->info("[sync] connected {}", 7);
  const uint64_t after = now_ms();
  auto events = rig.events->all();
  ASSERT_EQ(events.size(), 1u);
  const std::string& text = events[0].payload;
  const std::string prefix = R"({"level":"info","target":"korvel::sync","message":"[sync] connected 7","ts_ms":)";
  // Compared as raw text from position 0, since looking keys up in the parsed object would not
  // show their order.
  ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
  uint64_t ts = bj::parse(text).at("ts_ms").to_number<uint64_t>();
  EXPECT_GE(ts, before);
  EXPECT_LE(ts, after);
  EXPECT_EQ(json::to_text(log_line_payload(lv::warn, "korvel", "m", 5)),
            R"({"level":"warn","target":"korvel","message":"m","ts_ms":5})");
}

TEST(LogForwarder, LoggingWhileEmittingDoesNotRecurse) {
  Rig rig("info");
  auto sync = rig.logger("korvel::sync");
  int depth = 0;
  // The hook logs from inside an emit. That inner line must reach the console but not the sink, or
  // every event would cause another without end.
  rig.events->on_emit = [&] {
    ++depth;
    sync->warn("[sync] logged by the event sink");
  };
  rig.attach();
  sync->info("[sync] first");
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(rig.events->all().size(), 1u);
  EXPECT_NE(rig.console_text().find("logged by the event sink"), std::string::npos);
}

TEST(LogForwarder, FailedEmitIsDropped) {
  Rig rig("info");
  rig.events->on_emit = [] { throw std::runtime_error("window closed"); };
  rig.attach();
  // The exception of the sink must not reach the code that logs, and the console line is there
  // regardless.
  EXPECT_NO_THROW(rig.logger("korvel::sync")->error("[sync] failure"));
  EXPECT_NE(rig.console_text().find("[sync] failure"), std::string::npos);
}

TEST(LogForwarder, TheFirstHandleStays) {
  AppHandleCell cell;
  auto a = std::make_shared<RecordingEvents>();
  auto b = std::make_shared<RecordingEvents>();
  EXPECT_TRUE(cell.offer(a));
  EXPECT_FALSE(cell.offer(b));
  EXPECT_EQ(cell.get(), a.get());
}

TEST(LogForwarder, ManyThreadsLogAtOnce) {
  Rig rig("info");
  rig.attach();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      auto l = rig.logger("korvel::sync");
      for (int i = 0; i < 200; ++i) l->info("t{} i{}", t, i);
    });
  for (auto& th : threads) th.join();
  // 8 threads times 200 lines. Re-entry has to be tracked per thread: a guard shared by all would
  // drop lines logged while another thread is emitting.
  EXPECT_EQ(rig.events->all().size(), 1600u);
}

TEST(LogForwarder, InvalidUtf8InAMessageIsRepaired) {
  Rig rig("info");
  rig.attach();
  rig.logger("korvel::watcher")->warn("[watcher] bad name {}", std::string("a\xff"));
  auto events = rig.events->all();
  ASSERT_EQ(events.size(), 1u);
  // The lone byte 0xFF becomes U+FFFD, written EF BF BD; left as it was, bj::parse would refuse
  // the payload.
  EXPECT_EQ(bj::parse(events[0].payload).at("message"), "[watcher] bad name a\xEF\xBF\xBD");
}

} // namespace
