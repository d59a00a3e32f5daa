#pragma once
// A temporary folder tree for tests, removed with everything in it at scope end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace korvel::test {
namespace fs = std::filesystem;

class TempTree {
public:
  TempTree() {
    std::string tmpl = (fs::temp_directory_path() / "korvel-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
  }
  ~TempTree() {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const fs::path& root() const { return root_; }
  fs::path path(std::string_view rel) const { return root_ / fs::path(std::string(rel)); }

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
  fs::path root_;
};

} // namespace korvel::test
