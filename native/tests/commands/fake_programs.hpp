#pragma once
// Fake helper programs for the reveal tests: each records its arguments, one per
// line, into <record dir>/<name>.<pid> and exits with a chosen status. They use
// only shell built-ins and /bin/mv, so PATH may hold the fakes alone.
#include "support/temp_dir.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvel::test {

struct FakePrograms {
  std::string bin;     // put first on PATH
  std::string records; // where the calls are written

  explicit FakePrograms(const TempDir& tmp) : bin(tmp.sub("fakebin")), records(tmp.sub("records")) {}

  void add(const std::string& name, int exit_status) const {
    std::string path = bin + "/" + name;
    std::ofstream out(path);
    out << "#!/bin/sh\n"
        << "f=\"" << records << "/" << name << ".$$\"\n"
        << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$f.tmp\"; done\n"
        << ": >> \"$f.tmp\"; /bin/mv \"$f.tmp\" \"$f\"\n"
        << "exit " << exit_status << "\n";
    out.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  // The argument lists of every finished call of `name`.
  std::vector<std::vector<std::string>> calls(const std::string& name) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& e : std::filesystem::directory_iterator(records)) {
      auto file = e.path().filename().string();
      if (file.rfind(name + ".", 0) != 0 || file.find(".tmp") != std::string::npos) continue;
      std::ifstream in(e.path());
      std::vector<std::string> args;
      for (std::string line; std::getline(in, line);) args.push_back(line);
      out.push_back(args);
    }
    return out;
  }

  // Waits (up to 20 s; the helpers run detached) until `name` was called `n` times.
  std::vector<std::vector<std::string>> wait_calls(const std::string& name, size_t n) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      auto c = calls(name);
      if (c.size() >= n) return c;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("fake " + name + " was not called");
  }
};

} // namespace korvel::test
