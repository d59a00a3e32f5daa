#!/usr/bin/env bash
# Builds the web bundle of korvel-loopback: the app with its API and site origins on
# 127.0.0.1, for `make run` without a configured cloud and for the window tests.
#
#   scripts/build-loopback-web.sh [OUT_DIR]      (default build/web-loopback)
#
# Origins, each http://127.0.0.1:<port>: KORVEL_LOOPBACK_API_ORIGIN (default
# http://127.0.0.1:47311), KORVEL_LOOPBACK_SITE_ORIGIN (default http://127.0.0.1:47312),
# and KORVEL_LOOPBACK_CDN_ORIGIN and KORVEL_LOOPBACK_PLAY_ORIGIN (default: the site's).
# They are written to OUT_DIR.json, where the development cloud and the window tests
# read them. The bundle is the one the browser tests use (scripts/origin-bundle.mjs:
# built once, origins written into a copy), so it carries the development pages
# (component gallery, sync harness) that the window tests drive. Skips the copy when
# neither the origins nor any web source changed.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/web-loopback}"
api="${KORVEL_LOOPBACK_API_ORIGIN:-http://127.0.0.1:47311}"
site="${KORVEL_LOOPBACK_SITE_ORIGIN:-http://127.0.0.1:47312}"
cdn="${KORVEL_LOOPBACK_CDN_ORIGIN:-$site}"
play="${KORVEL_LOOPBACK_PLAY_ORIGIN:-$site}"
for origin in "$api" "$site" "$cdn" "$play"; do
  if ! [[ $origin =~ ^http://127\.0\.0\.1:[1-9][0-9]{0,4}$ ]]; then
    echo "build-loopback-web: $origin is not http://127.0.0.1:<port>" >&2
    exit 2
  fi
done

settings="$out.json"
wanted="{\"api\": \"$api\", \"site\": \"$site\", \"cdn\": \"$cdn\", \"play\": \"$play\", \"kit\": true}"
inputs=(src public index.html auth-bridge.html vite.config.ts tailwind.config.js postcss.config.js tsconfig.json package.json package-lock.json .env)
[ -f .env.local ] && inputs+=(.env.local)
if [ -f "$out/index.html" ] && [ -f "$settings" ] && [ "$(cat "$settings")" = "$wanted" ] &&
   [ -z "$(find "${inputs[@]}" -newer "$settings" -print -quit 2>/dev/null)" ]; then
  exit 0
fi

echo "writing the loopback web bundle ($api) into $out"
rm -f "$settings"
# No error reports: the development cloud has no ingest.
node scripts/origin-bundle.mjs "$out" \
  "{\"api\": \"$api\", \"site\": \"$site\", \"cdn\": \"$cdn\", \"play\": \"$play\", \"errorDsn\": \"\"}"
echo "$wanted" > "$settings"
