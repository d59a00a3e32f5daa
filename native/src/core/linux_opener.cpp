// The Opener port on Linux desktops, shared by the GTK and headless backends.
//
// Folders and files are shown by the desktop's file manager through its D-Bus
// interface (org.freedesktop.FileManager1), which can also select a file. Without
// such a service, xdg-open opens the folder (for a file, the folder holding it): a
// file itself is never handed to xdg-open, which would open or even run it.
#include "core/error.hpp"
#include "core/log.hpp"
#include "core/percent_encode.hpp"
#include "core/ports.hpp"
#include "core/process.hpp"

#include <fmt/format.h>

#include <system_error>

namespace korvel {
namespace {

// file:// URI of an absolute path; every other byte is percent-encoded, so the URI
// holds no quote or comma that could break the D-Bus argument it travels in.
std::string file_uri(const std::string& path) { return "file://" + percent_encode(path, "/"); }

std::string parent_folder(const std::string& file) {
  auto slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

void start_detached(const std::vector<std::string>& argv) {
  pid_t pid = process::start(argv);
  process::reap_in_background(pid);
}

class LinuxOpener : public Opener {
public:
  void open_url(const std::string& url) override { start_or_throw({"xdg-open", url}); }

  void show_folder(const std::string& folder) override { file_manager("ShowFolders", folder, folder); }

  void reveal_file(const std::string& file) override { file_manager("ShowItems", file, parent_folder(file)); }

private:
  static void start_or_throw(const std::vector<std::string>& argv) {
    try {
      start_detached(argv);
    } catch (const std::system_error& e) {
      throw Error(fmt::format("{} (os error {})", e.code().message(), e.code().value()));
    }
  }

  // Asks the file manager over D-Bus; when that cannot start, or the call fails
  // (no file manager on the bus), falls back to xdg-open of `fallback_folder`.
  static void file_manager(const std::string& method, const std::string& target, const std::string& fallback_folder) {
    std::vector<std::string> call = {"gdbus",
                                     "call",
                                     "--session",
                                     "--timeout",
                                     "10",
                                     "--dest",
                                     "org.freedesktop.FileManager1",
                                     "--object-path",
                                     "/org/freedesktop/FileManager1",
                                     "--method",
                                     "org.freedesktop.FileManager1." + method,
                                     "['" + file_uri(target) + "']",
                                     ""};
    pid_t pid;
    try {
      pid = process::start(call);
    } catch (const std::system_error&) {
      start_or_throw({"xdg-open", fallback_folder});
      return;
    }
    process::reap_in_background(pid, [fallback_folder](bool ok) {
      if (ok) return;
      try {
        start_detached({"xdg-open", fallback_folder});
      } catch (const std::system_error& e) {
        log::get("korvel::commands")->warn("[reveal] could not start xdg-open: {}", e.code().message());
      }
    });
  }
};

} // namespace

std::unique_ptr<Opener> make_linux_opener() { return std::make_unique<LinuxOpener>(); }

} // namespace korvel
