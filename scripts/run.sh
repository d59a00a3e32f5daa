#!/usr/bin/env bash
# Starts the desktop program. A build whose bundle names a real cloud
# (VITE_KORVEL_API_ORIGIN in the environment or a .env file, not a reserved .example
# host) runs build/bin/korvel. Otherwise the local development cloud starts (fixture
# API with the demo account and game, sync stand-in) and korvel-loopback runs against
# it; both stop when the program exits. Without a display (or before the window
# backend is built) it falls back to the headless driver and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

# The API origin the production bundle was built with, as Vite reads it.
api_origin() {
  if [ -n "${VITE_KORVEL_API_ORIGIN:-}" ]; then echo "$VITE_KORVEL_API_ORIGIN"; return; fi
  local f value
  for f in .env.production.local .env.local .env.production .env; do
    [ -f "$f" ] || continue
    value=$(sed -n 's/^[[:space:]]*VITE_KORVEL_API_ORIGIN[[:space:]]*=[[:space:]]*//p' "$f" | tail -n 1 | tr -d "\"'\r")
    if [ -n "$value" ]; then echo "$value"; return; fi
  done
}

real_cloud() {
  local host
  host=$(api_origin | sed -E 's#^[a-zA-Z]+://##; s#[:/].*$##')
  [ -n "$host" ] && [[ $host != *.example ]]
}

if [ -x build/bin/korvel ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if real_cloud; then exec build/bin/korvel "$@"; fi
  if [ ! -x build/bin/korvel-loopback ]; then
    echo "korvel: no cloud configured and build/bin/korvel-loopback is not built; starting build/bin/korvel" >&2
    exec build/bin/korvel "$@"
  fi
  exec node scripts/dev-cloud.mjs "$@"
fi
echo "korvel: no desktop session or window backend; starting build/bin/korvel-headless (JSON lines on stdin)" >&2
exec build/bin/korvel-headless "$@"
