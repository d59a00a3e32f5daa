#include "gtk/program.hpp"

#include "core/log.hpp"
#include "desktop/app_url.hpp"
#include "desktop/shell.hpp"
#include "desktop/single_instance.hpp"
#include "desktop/window_state.hpp"
#include "gtk/app_server.hpp"
#include "main/app_context.hpp"
#include "main/startup.hpp"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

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

} // namespace

int run_desktop_program(int argc, char** argv, const std::function<void(Shell&)>& after_setup) {
  return run_desktop_program(argc, argv, ProgramVariant{}, after_setup);
}

int run_desktop_program(int argc, char** argv, const ProgramVariant& variant,
                        const std::function<void(Shell&)>& after_setup) {
  auto crash_reporter = main::start_process();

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
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "error while running Korvel: cannot open the display\n");
    return 1;
  }
  auto folders = make_xdg_folders();
  try {
    Shell shell(options_from(context, *folders, variant));
    App& app = shell.app();
    // A later launch only brings the main window forward; its arguments are not used.
    instance.serve([&app](desktop::Handover) { desktop::focus_main(app); });
    shell.setup();
    if (after_setup) after_setup(shell);
    gtk_main();
    instance.stop(); // no hand-over may reach the application while it goes away
  } catch (const std::exception& e) {
    main::fatal(std::string("error while running Korvel: ") + e.what());
  }
  return 0;
}

} // namespace korvel::gtk
