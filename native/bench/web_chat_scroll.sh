#!/usr/bin/env bash
# Studio chat: long tasks and mounted rows while a 5,000-row conversation scrolls, in
# Chromium against the loopback fixture API.
set -euo pipefail
cd "$(dirname "$0")/../.."
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
node web-tests/bench/chat-scroll.mjs
