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
export NO_AT_BRIDGE=1
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "skipped: no display and no Xvfb"
    exit 0
  fi
  for n in $(seq 200 260); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
fi
dbus-run-session -- node web-tests/bench/studio-launch.mjs "$@"
