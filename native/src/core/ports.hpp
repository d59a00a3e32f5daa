#pragma once
// The small interfaces through which the core reaches the outside world. The desktop
// backend (GTK) and the headless backend each implement them; the core never sees
// a toolkit type.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// Delivers events to the page (or, headless, to stdout), in emission order.
class EventSink {
public:
  virtual ~EventSink() = default;
  // `payload_json` is the compact JSON text of the event's payload.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

// One native window, found by label. Calls may come from any thread; the backend
// posts them to its UI thread. Failures are thrown as korvel::Error.
class Window {
public:
  virtual ~Window() = default;
  virtual void show() = 0;
  virtual void unminimize() = 0;
  virtual void set_focus() = 0;
  virtual bool is_fullscreen() = 0;
  virtual bool is_focused() = 0;
  virtual bool is_minimized() = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual void set_zoom(double factor) = 0;
  virtual void reload() = 0;
};

class WindowPort {
public:
  virtual ~WindowPort() = default;
  // nullptr when no window has that label.
  virtual std::shared_ptr<Window> find(std::string_view label) = 0;
};

// Opens things in other programs: URLs in the default browser, folders in the file
// manager. Failures are thrown as korvel::Error.
class Opener {
public:
  virtual ~Opener() = default;
  virtual void open_url(const std::string& url) = 0;
  // Shows `folder` in the file manager.
  virtual void show_folder(const std::string& folder) = 0;
  // Shows the folder holding `file` with `file` selected where the file manager can.
  virtual void reveal_file(const std::string& file) = 0;
};

// System notifications. `show` throws korvel::Error when the notification could not
// be shown. Taps are reported through the callback given to `on_tap`.
class Notifier {
public:
  virtual ~Notifier() = default;
  virtual void show(int id, const std::string& title, const std::string& body) = 0;
  virtual void on_tap(std::function<void(int id)> callback) = 0;
};

// The blocking native folder picker; nullopt when the user cancels. Called from the
// blocking pool, never from the UI thread.
class FolderPicker {
public:
  virtual ~FolderPicker() = default;
  virtual std::optional<std::string> pick_folder(const std::string& title,
                                                 const std::optional<std::string>& start_dir) = 0;
};

// The user's well-known folders.
class Folders {
public:
  virtual ~Folders() = default;
  virtual std::string home() = 0;
  virtual std::string documents() = 0;
  virtual std::string downloads() = 0;
  virtual std::string data_dir() = 0;   // e.g. ~/.local/share
  virtual std::string config_dir() = 0; // e.g. ~/.config
};

// XDG folders from the environment (HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and the
// user-dirs.dirs file for Documents/Downloads), as both backends use them.
std::unique_ptr<Folders> make_xdg_folders();

// The Opener of Linux desktops, as both backends use it: URLs through xdg-open;
// folders and files through the file manager's D-Bus interface, falling back to
// xdg-open of the folder. Helpers are started with argument lists, never a shell.
std::unique_ptr<Opener> make_linux_opener();

struct Ports {
  std::shared_ptr<EventSink> events;
  std::shared_ptr<WindowPort> windows;
  std::shared_ptr<Opener> opener;
  std::shared_ptr<Notifier> notifier;
  std::shared_ptr<FolderPicker> picker;
  std::shared_ptr<Folders> folders;
};

} // namespace korvel
