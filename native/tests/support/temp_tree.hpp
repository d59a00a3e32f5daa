#pragma once
// A temporary folder tree for tests, removed with everything in it at scope end.
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace korvel::test {
namespace fs = std::filesystem;

// The same folder as TempDir (which makes and removes it), seen as filesystem paths.
class TempTree {
public:
  const fs::path& root() const { return dir_.path(); }
  fs::path path(std::string_view rel) const { return root() / fs::path(std::string(rel)); }

  // Writes `content` to root/rel, making the parent folders.
  fs::path write(std::string_view rel, std::string_view content) const {
    auto p = path(rel);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), std::streamsize(content.size()));
    return p;
  }
  fs::path mkdir(std::string_view rel) const {
    auto p = path(rel);
    fs::create_directories(p);
    return p;
  }
  // A symbolic link at root/rel pointing at `target` (taken as it is).
  fs::path symlink(const fs::path& target, std::string_view rel) const {
    auto p = path(rel);
    fs::create_directories(p.parent_path());
    fs::create_symlink(target, p);
    return p;
  }
  std::string read(std::string_view rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(std::string_view rel) const {
    struct stat st;
    return ::lstat(path(rel).c_str(), &st) == 0;
  }

private:
  TempDir dir_;
};

} // namespace korvel::test
