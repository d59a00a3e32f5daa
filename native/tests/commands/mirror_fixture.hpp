#pragma once
// The mirror-file commands' suites: a korvel-headless run with game "1" linked to a
// real folder, and helpers to put, read and record its files.
#include "command_fixture.hpp"
#include "core/sha256.hpp"
#include "store/store.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>

namespace korvel::test {

inline std::string H(const std::string& s) { return korvel::Sha256::of(s); }

struct Mirror : CommandFixture {
  std::string folder;
  void SetUp() override { folder = link("1", "Game"); }
  std::string file(const std::string& rel) const { return folder + "/" + rel; }
  void put(const std::string& rel, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(file(rel)).parent_path());
    std::ofstream(file(rel), std::ios::binary) << content;
  }
  std::string read(const std::string& rel) const {
    std::ifstream in(file(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Rows written while no run is going on.
  void with_store(const std::function<void(korvel::store::Store&)>& fn) {
    restart();
    fn(*korvel::store::Store::open(data_dir()));
  }
  bj::object args(std::initializer_list<std::pair<const char*, bj::value>> kv) {
    bj::object o{{"gameId", "1"}};
    for (auto& [k, v] : kv) o[k] = v;
    return o;
  }
};

} // namespace korvel::test
