#include "gtk/program.hpp"

#include "addons/deep_links.hpp"
#include "addons/linux_scheme_handler.hpp"
#include "addons/process_control.hpp"
#include "core/log.hpp"
#include "desktop/app_url.hpp"
#include "desktop/launch_page.hpp"
#include "desktop/shell.hpp"
#include "desktop/single_instance.hpp"
#include "desktop/window_state.hpp"
#include "gtk/app_server.hpp"
#include "gtk/web_rendering.hpp"
#include "main/app_context.hpp"
#include "main/startup.hpp"
#include "updater/updater.hpp"

#include "gtk/ui_thread.hpp"

#include <gtk/gtk.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace korvel::gtk {
namespace {

ShellOptions options_from(const main::AppContext& context, Folders& folders, const ProgramVariant& variant) {
  const main::WindowConfig& w = context.main_window();
  ShellOptions o;
  o.url = std::string(desktop::kAppOrigin) + "/" + w.url;
  o.server = embedded_app_server();
  o.app_version = context.package.version.text();
  o.title = w.title;
  o.width = static_cast<int>(std::lround(w.width));
  o.height = static_cast<int>(std::lround(w.height));
  o.min_width = static_cast<int>(std::lround(w.min_width));
  o.min_height = static_cast<int>(std::lround(w.min_height));
  o.background = w.background_color;
  o.window_state_file = desktop::window_state_path(folders.config_dir());
  o.web_data_dir = folders.data_dir() + "/Korvel/webview" + variant.webview_suffix;
  if (variant.adjust) variant.adjust(o);
  return o;
}

// The page's process commands: both leave the GTK loop; what happens next is decided
// once the loop has ended and the window is gone.
class LoopProcessControl : public addons::ProcessControl {
public:
  void exit(int code) override {
    code_ = code;
    post_to_ui([] { gtk_main_quit(); });
  }
  void restart() override {
    restart_ = true;
    post_to_ui([] { gtk_main_quit(); });
  }
  int code() const { return code_; }
  bool restarting() const { return restart_; }

private:
  std::atomic<int> code_{0};
  std::atomic<bool> restart_{false};
};

std::string own_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

// `launcher`: the program links should start (the installed one, which hands over to
// the newest update itself).
addons::SchemeHandlerEntry scheme_entry(const main::AppContext& context, const std::string& launcher) {
  return {context.config.identifier + ".desktop", context.config.product_name, launcher, context.deep_link_schemes()};
}

void register_scheme_handler(const main::AppContext& context, Folders& folders, const std::string& launcher) {
  try {
    if (addons::install_linux_scheme_handler(folders.data_dir(), folders.config_dir(), scheme_entry(context, launcher)))
      log::get("korvel::desktop")->info("[deep-link] registered as the handler of the app's links");
  } catch (const std::exception& e) {
    log::get("korvel::desktop")->warn("[deep-link] could not register as the handler of the app's links: {}", e.what());
  }
}

constexpr const char* kHoppedEnv = "KORVEL_STARTED_FROM";

// The program to run: the newest installed update when there is one, else this one.
std::string program_to_run(const main::AppContext& context, Folders& folders) {
  auto newer = updater::newer_installed_program(updater::versions_root(folders.data_dir()), context.config.version);
  return newer ? newer->string() : own_executable();
}

// Replaces this process by `exe` with `args`, marked as started by `launcher`: such a
// program never hands over to another version again (a package that misreports its
// version cannot loop) and registers `launcher` as the handler of links.
int exec_program(const std::string& exe, const std::vector<std::string>& args, const std::string& launcher) {
  if (exe.empty()) return 1;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  setenv(kHoppedEnv, launcher.c_str(), 1);
  std::fflush(nullptr);
  execv(exe.c_str(), argv.data());
  std::fprintf(stderr, "korvel: could not start %s: %s\n", exe.c_str(), std::strerror(errno));
  return 1;
}

// glibc gives each new thread an arena of its own, up to eight per processor, and an
// arena keeps what its thread freed. The window's threads (the runtime's pools, the
// engine's, the asset serving) then each hold a few hundred kB of freed buffers for
// good. Two arenas (the GTK thread's and one shared) cost about 2 MB less resident
// memory at idle; the threads that allocate large buffers still get them from the
// shared one, and the small ones come from each thread's own cache without a lock.
void limit_malloc_arenas() { mallopt(M_ARENA_MAX, 2); }

} // namespace

int run_desktop_program(int argc, char** argv, const std::function<void(Shell&)>& after_setup) {
  return run_desktop_program(argc, argv, ProgramVariant{}, after_setup);
}

int run_desktop_program(int argc, char** argv, const ProgramVariant& variant,
                        const std::function<void(Shell&)>& after_setup) {
  limit_malloc_arenas();                                             // before any thread starts
  const bool cpu_painting = choose_web_rendering(rendering_facts()); // before any thread starts too
  auto crash_reporter = main::start_process();
  if (argc > 1 && std::string_view(argv[1]) == "--register-scheme-handler") {
    auto folders = make_xdg_folders();
    try {
      addons::install_linux_scheme_handler(folders->data_dir(), folders->config_dir(),
                                           scheme_entry(main::app_context(), own_executable()));
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvel: %s\n", e.what());
      return 1;
    }
  }

  // An installed update runs in place of this program (with the same arguments).
  const char* hopped_from = std::getenv(kHoppedEnv);
  const std::string launcher = hopped_from && *hopped_from == '/' ? hopped_from : own_executable();
  const bool started_by_us = hopped_from != nullptr;
  unsetenv(kHoppedEnv);
  if (!started_by_us) {
    auto folders = make_xdg_folders();
    const std::string target = program_to_run(main::app_context(), *folders);
    if (target != own_executable()) {
      std::vector<std::string> args(argv + 1, argv + argc);
      exec_program(target, args, launcher); // returns only on failure: run this version then
    }
  }

  // First add-on: one instance per user. A later launch hands over and ends here.
  desktop::Handover handover;
  for (int i = 0; i < argc; ++i) handover.args.emplace_back(argv[i]);
  std::error_code ec;
  handover.cwd = std::filesystem::current_path(ec).string();
  desktop::SingleInstance instance(variant.instance_dir.empty() ? desktop::default_instance_dir()
                                                                : variant.instance_dir);
  switch (instance.claim(handover)) {
    case desktop::SingleInstance::Claim::HandedOver: return 0;
    case desktop::SingleInstance::Claim::Failed:
      std::fprintf(stderr, "korvel: another instance is running but did not answer: %s\n", instance.error().c_str());
      return 1;
    case desktop::SingleInstance::Claim::Primary:
      if (!instance.error().empty())
        log::get("korvel")->warn("[desktop] running without the single-instance check: {}", instance.error());
      break;
  }

  const main::AppContext& context = main::app_context(); // built on its own 8 MiB thread
  if (cpu_painting) log::get("korvel::desktop")->info("[webview] no graphics device: pages are painted on the CPU");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "error while running Korvel: cannot open the display\n");
    return 1;
  }
  auto folders = make_xdg_folders();
  const std::vector<std::string> schemes = context.deep_link_schemes();
  const std::vector<std::string> launch_args(handover.args.begin() + (handover.args.empty() ? 0 : 1),
                                             handover.args.end());
  auto control = std::make_shared<LoopProcessControl>();
  try {
    std::vector<std::string> launch_links = addons::DeepLinks::links_in(launch_args, schemes);
    ShellOptions options = options_from(context, *folders, variant);
    // A link naming a page opens the window there. get_current still answers the link:
    // the page takes it as handled when it finds itself already at the link's page.
    if (auto page = desktop::launch_page_url(launch_links)) options.url = *page;
    Shell shell(std::move(options));
    App& app = shell.app();
    app.state().manage<addons::ProcessControl>(control);
    auto links = app.state().try_get<addons::DeepLinks>();
    links->set_current(std::move(launch_links));
    // A later launch brings the main window forward and hands its links to the page.
    instance.serve([&app, links, schemes](desktop::Handover h) {
      desktop::focus_main(app);
      if (!h.args.empty()) h.args.erase(h.args.begin());
      links->deliver(app, addons::DeepLinks::links_in(h.args, schemes));
    });
    shell.setup();
    // Files of the desktop, written while the page's web process starts.
    register_scheme_handler(context, *folders, launcher);
    if (after_setup) after_setup(shell);
    gtk_main();
    instance.stop(); // no hand-over may reach the application while it goes away
  } catch (const std::exception& e) { main::fatal(std::string("error while running Korvel: ") + e.what()); }
  if (control->restarting()) {
    instance.release(); // the next program claims the instance: exactly one window comes back
    return exec_program(program_to_run(context, *folders), {}, launcher);
  }
  return control->code();
}

} // namespace korvel::gtk
