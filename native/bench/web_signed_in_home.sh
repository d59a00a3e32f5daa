#!/usr/bin/env bash
# Web main road: time from navigation start to the signed-in home page and the number
# of API requests before first paint, in Chromium against the loopback fixture API.
set -euo pipefail
cd "$(dirname "$0")/../.."
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
node web-tests/bench/signed-in-home.mjs
