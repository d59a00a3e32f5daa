#!/usr/bin/env bash
# Web numbers: the longest main-thread task while a year of 28 games (10,220 points)
# charts on the account's numbers page, in Chromium against the loopback fixture API.
set -euo pipefail
cd "$(dirname "$0")/../.."
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
node web-tests/bench/numbers-chart.mjs
