// KORVEL_LOG and KORVEL_LOG_STYLE as the user sees them: what reaches stderr and what
// reaches the page as "korvel://log", on the real korvel-headless.
#include "support/headless_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <boost/json.hpp>

using namespace korvel::test;
namespace bj = boost::json;

namespace {

// Logged at info by korvel::log_forwarder: the filter "warn" hides it, and adding
// korvel::log_forwarder=info brings it back.
constexpr const char* kEnabled = "[log-forwarder] frontend log forwarding enabled";
constexpr const char* kDispatch = "[dispatch] get_workspace_root";   // debug, korvel::main
constexpr const char* kRefused = "[headless] refused an input line"; // warn, korvel::headless

// Forwarding has its own expectation because the page's copy of a line does not depend on what the
// console shows.
struct LogCase {
  const char* filter; // nullptr: unset
  bool enabled_on_stderr;
  bool dispatch_on_stderr;
  bool refused_on_stderr;
  bool refused_forwarded;
};

class HeadlessLogging : public ::testing::TestWithParam<LogCase> {};

// Each run provokes one debug line with a valid command and one warn line with a broken input
// line, then compares stderr and the forwarded events with the row.
TEST_P(HeadlessLogging, FilterDecidesStderrAndForwarding) {
  const LogCase c = GetParam();
  TempDir tmp;
  auto env = HeadlessProcess::isolated_env(tmp);
  if (c.filter) env["KORVEL_LOG"] = c.filter;
  HeadlessProcess p(env);
  p.call("get_workspace_root");
  p.send_line("this is not a request");
  // Waits for the program to end first, so that stderr and the events are complete when they are
  // searched.
  EXPECT_EQ(p.finish(), 0);

  const std::string err = p.stderr_text();
  EXPECT_EQ(err.find(kEnabled) != std::string::npos, c.enabled_on_stderr) << err;
  EXPECT_EQ(err.find(kDispatch) != std::string::npos, c.dispatch_on_stderr) << err;
  EXPECT_EQ(err.find(kRefused) != std::string::npos, c.refused_on_stderr) << err;

  bool refused_forwarded = false;
  for (const auto& e : p.events()) {
    if (e.name != "korvel://log") continue;
    const auto& o = e.payload.as_object();
    const std::string_view level = o.at("level").as_string();
    const std::string_view message = o.at("message").as_string();
    // Holds for the filter "debug" as well: debug lines show on the console but are not sent to
    // the page.
    EXPECT_TRUE(level == "info" || level == "warn" || level == "error") << e.line;
    // The forwarder's own lines are kept out of what it forwards.
    EXPECT_NE(o.at("target"), "korvel::log_forwarder") << e.line;
    EXPECT_EQ(message.find("[dispatch]"), std::string_view::npos) << e.line;
    if (message.find(kRefused) != std::string_view::npos) {
      refused_forwarded = true;
      EXPECT_EQ(level, "warn");
      EXPECT_EQ(o.at("target"), "korvel::headless");
    }
  }
  EXPECT_EQ(refused_forwarded, c.refused_forwarded);
  // Log lines never reach stdout.
  EXPECT_TRUE(p.unexpected_lines().empty());
}

// Leaving the variable unset acts like info: the enabled line shows and the debug line does not.
// Plain "error" also stops the forwarding of the warn line.
INSTANTIATE_TEST_SUITE_P(Filters, HeadlessLogging,
                         ::testing::Values(LogCase{nullptr, true, false, true, true},
                                           LogCase{"debug", true, true, true, true},
                                           LogCase{"warn", false, false, true, true},
                                           LogCase{"error", false, false, false, false},
                                           // Per-target directives shape the console only: the warn line of
                                           // korvel::headless is hidden there but still forwarded.
                                           LogCase{"error,korvel::main=debug", false, true, false, true},
                                           LogCase{"warn,korvel::log_forwarder=info", true, false, true, true}),
                         [](const auto& info) {
                           std::string n = info.param.filter ? info.param.filter : "unset";
                           // Test names may hold only letters, digits and underscores, so
                           // "error,korvel::main=debug" becomes "error_korvel__main_debug".
                           for (auto& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(HeadlessLogStyle, ColourFollowsTheStyleVariable) {
  struct Case {
    const char* style;
    bool coloured;
  };
  // "auto" gives no colour here because stderr is captured and is not a terminal.
  for (const Case c : {Case{"always", true}, Case{"never", false}, Case{"auto", false}}) {
    TempDir tmp;
    auto env = HeadlessProcess::isolated_env(tmp);
    env["KORVEL_LOG_STYLE"] = c.style;
    HeadlessProcess p(env);
    EXPECT_EQ(p.finish(), 0);
    // Escape followed by "[" begins a terminal colour sequence.
    EXPECT_EQ(p.stderr_text().find("\x1b[") != std::string::npos, c.coloured) << c.style;
    // The text must be found in one piece, so colour codes may not split it.
    EXPECT_NE(p.stderr_text().find(kEnabled), std::string::npos) << c.style;
  }
}

TEST(HeadlessLogStyle, InvalidDirectivesAreReportedAndSkipped) {
  TempDir tmp;
  auto env = HeadlessProcess::isolated_env(tmp);
  env["KORVEL_LOG"] = "info,korvel::sync=loud";
  HeadlessProcess p(env);
  EXPECT_EQ(p.finish(), 0);
  EXPECT_NE(p.stderr_text().find("invalid KORVEL_LOG directive 'korvel::sync=loud'"), std::string::npos)
      << p.stderr_text();
  // The valid "info" part still applies, otherwise this info line would be absent.
  EXPECT_NE(p.stderr_text().find(kEnabled), std::string::npos);
}

} // namespace
