#!/usr/bin/env bash
# Player: frame-time jitter of a test game bare and inside the player shell.
set -euo pipefail
cd "$(dirname "$0")/../.."
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
node web-tests/bench/player-frame-jitter.mjs
