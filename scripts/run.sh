#!/usr/bin/env bash
# Starts the desktop program; without a display (or before the window backend is
# built) it falls back to the headless driver and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x build/bin/korvel ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # Links of the app's scheme (korvel://...) open this build.
  build/bin/korvel --register-scheme-handler || true
  exec build/bin/korvel "$@"
fi
echo "korvel: no desktop session or window backend; starting build/bin/korvel-headless (JSON lines on stdin)" >&2
exec build/bin/korvel-headless "$@"
