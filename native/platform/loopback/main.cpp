// korvel-loopback: the desktop program with the web bundle built against the local
// development cloud (the fixture API on 127.0.0.1), for `make run` without a configured
// cloud and for the window tests. It keeps its own single-instance lock and web data,
// so it runs beside an installed `korvel` without handing over to it or sharing its
// sign-in. With `--automation` (and WEBKIT_INSPECTOR_SERVER on 127.0.0.1) a WebDriver
// can drive its window.
#include "desktop/single_instance.hpp"
#include "gtk/app_server.hpp"
#include "gtk/program.hpp"
#include "loopback/automation.hpp"
#include "loopback/loopback_assets.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Removes `flag` from the arguments; true when it was there.
bool take_flag(int& argc, char** argv, const char* flag) {
  bool found = false;
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], flag) == 0) found = true;
    else argv[out++] = argv[i];
  }
  argc = out;
  argv[argc] = nullptr;
  return found;
}

} // namespace

int main(int argc, char** argv) {
  using namespace korvel;
  const bool automation = take_flag(argc, argv, "--automation");
  if (automation) {
    const char* endpoint = std::getenv("WEBKIT_INSPECTOR_SERVER");
    if (!endpoint || !loopback::is_loopback_endpoint(endpoint)) {
      std::fprintf(stderr, "korvel-loopback: --automation needs WEBKIT_INSPECTOR_SERVER=127.0.0.1:<port>\n");
      return 2;
    }
  }
  gtk::ProgramVariant variant;
  variant.instance_dir = desktop::default_instance_dir() + "-loopback";
  variant.webview_suffix = "-loopback";
  variant.adjust = [automation](gtk::ShellOptions& options) {
    options.server = gtk::app_server_for(loopback::loopback_assets());
    if (automation) loopback::enable_automation(options);
  };
  return gtk::run_desktop_program(argc, argv, variant);
}
