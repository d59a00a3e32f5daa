#!/usr/bin/env bash
# Desktop window: launch to first paint, idle memory and bridge round trips of the real
# program. Starts its own X server when there is no display, and always a private
# session bus, so nothing reaches the user's desktop.
set -euo pipefail
cd "$(dirname "$0")/../.."
bench=build/bin/korvel-window-bench
if [ ! -x "$bench" ]; then
  echo "skipped: $bench is not built (needs GTK 3 and WebKitGTK)"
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
# The session bus and the engine talk a lot on standard error; the figures and any
# failure go to standard output (KORVEL_BENCH_VERBOSE=1 keeps everything).
if [ -n "${KORVEL_BENCH_VERBOSE:-}" ]; then
  dbus-run-session -- "$bench" "$@"
else
  dbus-run-session -- "$bench" "$@" 2>/dev/null
fi
