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
. native/bench/private_display.sh
# The session bus and the engine talk a lot on standard error; the figures and any
# failure go to standard output (KORVEL_BENCH_VERBOSE=1 keeps everything;
# KORVEL_BENCH_TRACE=1 adds the page's own marks on the way to each first paint).
if [ -n "${KORVEL_BENCH_VERBOSE:-}" ]; then
  dbus-run-session -- "$bench" "$@"
else
  dbus-run-session -- "$bench" "$@" 2>/dev/null
fi
