#pragma once
// A korvel-headless run on a private home folder, with helpers the command suites
// share. Everything is real: the program, its state database, the files.
#include "support/headless_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace korvel::test {

namespace bj = boost::json;

struct CommandFixture : ::testing::Test {
  TempDir tmp;
  HeadlessProcess::Env env = HeadlessProcess::isolated_env(tmp);
  std::unique_ptr<HeadlessProcess> proc;

  std::string home() const { return env.at("HOME"); }
  std::string data_dir() const { return env.at("XDG_DATA_HOME"); }
  std::string documents() const { return home() + "/Documents"; }
  std::string default_root() const { return documents() + "/Korvel Games"; }

  HeadlessProcess& p() {
    if (!proc) proc = std::make_unique<HeadlessProcess>(env);
    return *proc;
  }
  // Ends the current run (its answers all given) so the next p() starts afresh.
  void restart() {
    if (proc) { EXPECT_EQ(proc->finish(), 0); }
    proc.reset();
  }

  // The call's value; fails the test (with the error) when it was refused.
  bj::value ok(std::string_view cmd, bj::value args = bj::object{}) {
    Answer a = p().call(cmd, std::move(args));
    EXPECT_TRUE(a.ok) << cmd << ": " << a.error;
    return a.value;
  }
  // The call's error text; fails the test when it succeeded.
  std::string err(std::string_view cmd, bj::value args = bj::object{}) {
    Answer a = p().call(cmd, std::move(args));
    EXPECT_FALSE(a.ok) << cmd << " answered " << a.line;
    return a.error;
  }

  // Sets the default workspace root and links `game` as `name`; answers the folder.
  std::string link(const std::string& game, const std::string& name) {
    ok("set_workspace_root", {{"path", default_root()}});
    bj::value r = ok("link_game_to_folder", {{"gameId", game}, {"engineGameName", name}});
    return std::string(r.at("link").at("local_path").as_string());
  }
};

inline bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

} // namespace korvel::test
