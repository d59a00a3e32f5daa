#pragma once
// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when the
// object goes away.
//
//   korvel::test::TempDir tmp;
//   tmp.write("home/Documents/a.txt", "hello");   // parents are created
//   std::string doc = tmp.sub("home/Documents");  // absolute path, created
#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::test {

class TempDir {
public:
  explicit TempDir(std::string_view prefix = "korvel-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  // Absolute path of `rel` inside the folder; the folder `rel` is created.
  std::string sub(std::string_view rel) const;
  // Writes `content` to `rel` (parents created) and answers its absolute path.
  std::string write(std::string_view rel, std::string_view content) const;
  // The content of `rel`; throws when it cannot be read.
  std::string read(std::string_view rel) const;

private:
  std::filesystem::path path_;
};

} // namespace korvel::test
