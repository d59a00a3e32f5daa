#!/usr/bin/env bash
# Studio launch and idle memory of the program on the local development cloud, beside
# a bare WebKitGTK window (web-tests/bench/studio-launch.mjs). Starts its own X server
# when there is no display, and always a private session bus.
set -euo pipefail
cd "$(dirname "$0")/../.."
for need in build/bin/korvel-loopback build/bin/korvel-bare-window build/bin/korvel-fake-sync-server; do
  if [ ! -x "$need" ]; then
    echo "skipped: $need is not built (needs GTK 3 and WebKitGTK)"
    exit 0
  fi
done
if ! command -v "${KORVEL_WEBDRIVER:-WebKitWebDriver}" >/dev/null 2>&1; then
  echo "skipped: no WebKitWebDriver"
  exit 0
fi
. native/bench/private_display.sh
dbus-run-session -- node web-tests/bench/studio-launch.mjs "$@"
