// korvel: the desktop program. One instance per user; a later launch hands its
// arguments to the running one, which brings its window forward.
#include "core/log.hpp"
#include "desktop/shell.hpp"
#include "desktop/single_instance.hpp"
#include "desktop/window_state.hpp"
#include "gtk/placeholder_page.hpp"
#include "gtk/shell.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

using namespace korvel;

int main(int argc, char** argv) {
  desktop::Handover handover;
  for (int i = 0; i < argc; ++i) handover.args.emplace_back(argv[i]);
  std::error_code ec;
  handover.cwd = std::filesystem::current_path(ec).string();

  desktop::SingleInstance instance(desktop::default_instance_dir());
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

  gtk_init(&argc, &argv);
  auto folders = make_xdg_folders();
  gtk::ShellOptions options;
  options.server = gtk::placeholder_server();
  options.app_version = "1.1.338";
  options.window_state_file = desktop::window_state_path(folders->config_dir());
  options.web_data_dir = folders->data_dir() + "/Korvel/webview";
  try {
    gtk::Shell shell(std::move(options));
    App& app = shell.app();
    // A later launch only brings the main window forward; its arguments are not used.
    instance.serve([&app](desktop::Handover) { desktop::focus_main(app); });
    shell.setup();
    gtk_main();
    instance.stop(); // no hand-over may reach the application while it goes away
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error while running Korvel: %s\n", e.what());
    return 1;
  }
  return 0;
}
