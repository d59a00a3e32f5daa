/*
 * Makes a uniquely named scratch folder in the constructor and deletes it in the destructor. The
 * helpers resolve a relative path against that root: sub creates folders, while write and read
 * move whole files as raw bytes. Set-up and file errors are thrown, but clean-up errors are
 * dropped because they arise in a destructor.
 */
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace korvel::test {
namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X characters in place, so the
  // template must be a writable string.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + std::string(prefix) + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
  path_ = fs::path(tmpl);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind, the folder itself among them; make them
  // writable, the folder first so its content can be listed, so removal succeeds.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  // The iterator yields a folder before it descends into it, so the body can open up its
  // permissions in time for increment to list it.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignore;
    // Setting permissions follows symbolic links, so a link is skipped to leave its target,
    // perhaps outside this folder, untouched.
    if (it->is_directory(ignore) && !it->is_symlink(ignore))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignore);
  }
  fs::remove_all(path_, ec);
}

std::string TempDir::sub(std::string_view rel) const {
  // Joining with an absolute path would discard path_, so rel must be relative.
  fs::path p = path_ / fs::path(rel);
  fs::create_directories(p);
  return p.string();
}

std::string TempDir::write(std::string_view rel, std::string_view content) const {
  fs::path p = path_ / fs::path(rel);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
  return p.string();
}

std::string TempDir::read(std::string_view rel) const {
  fs::path p = path_ / fs::path(rel);
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

} // namespace korvel::test
