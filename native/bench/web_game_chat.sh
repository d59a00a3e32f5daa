#!/usr/bin/env bash
# Game chat: long tasks and mounted rows while 1,000 messages arrive within 10 s, in
# Chromium against the loopback fixture API and its chat socket.
set -euo pipefail
cd "$(dirname "$0")/../.."
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
node web-tests/bench/game-chat.mjs
