// Every failure the core raises itself is caught by the one base, keeps its message, and
// only the caller-facing kinds are `Error` (a module's own failure is never shown as is).
#include "core/error.hpp"
#include "core/os_error.hpp"
#include "main/asset_table.hpp"
#include "mirror/rules.hpp"
#include "protocol/messages.hpp"
#include "store/sqlite.hpp"
#include "sync/ws_connection.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

using namespace korvel;

namespace {

struct Case {
  const char* name;
  std::function<void()> raise;
  bool caller_facing; // an `Error`, whose text reaches the caller as is
};

TEST(ExceptionBase, TheCoresOwnFailuresShareOneBase) {
  const Case cases[] = {
      {"sqlite", [] { store::Connection(":memory:").exec("NOT SQL"); }, false},
      {"protocol", [] { protocol::read_server_message("{"); }, false},
      {"rules", [] { mirror::parse_spec("r.json", "[]"); }, false},
      {"asset build",
       [] {
         main::build_asset_table({{"/LICENSE", "MIT"}});
       },
       false},
      {"connect", [] { throw sync::ConnectError("refused", 0); }, false},
      {"os", [] { throw OsError(ENOENT); }, true},
      {"error", [] { throw Error("shown to the page"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.raise();
      ADD_FAILURE() << "nothing thrown";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()), "");
      EXPECT_EQ(dynamic_cast<const Error*>(&e) != nullptr, c.caller_facing);
    } catch (const std::exception& e) { ADD_FAILURE() << "outside the base: " << e.what(); }
  }
}

} // namespace
