#!/usr/bin/env bash
# Web bundle: initial JavaScript size (gzip, brotli) and first contentful paint of the
# entry page in Chromium against the loopback fixture API.
set -euo pipefail
cd "$(dirname "$0")/../.."
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
node web-tests/bench/initial-load.mjs
node web-tests/bench/studio-idle.mjs
