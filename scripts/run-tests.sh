#!/usr/bin/env bash
# Runs every test: native CTest suites (normal and sanitizer builds) and, when the web
# project exists, its Vitest and browser suites. Starts a private X server and session
# bus for the window tests and stops them on exit.
set -euo pipefail
cd "$(dirname "$0")/.."
export KORVEL_ROOT="$PWD"
# Helpers the window tests start (accessibility bus, notification service) must not
# inherit the test output pipes, or ctest waits for them after the test ended.
export NO_AT_BRIDGE=1
mkdir -p test-artifacts

# Loopback tests must never go through a proxy from the environment.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export no_proxy=127.0.0.1,localhost NO_PROXY=127.0.0.1,localhost

pids=()
cleanup() { for p in "${pids[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done; }
# A waited-for child is gone and its id may be reused: cleanup must no longer kill it.
forget_pid() {
  local keep=() p
  for p in "${pids[@]:-}"; do [ -n "$p" ] && [ "$p" != "$1" ] && keep+=("$p"); done
  pids=("${keep[@]}")
}
trap cleanup EXIT

if command -v Xvfb >/dev/null 2>&1; then
  for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
  Xvfb ":$n" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
fi
if command -v dbus-daemon >/dev/null 2>&1; then
  eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | { read -r a; read -r p; echo "export DBUS_SESSION_BUS_ADDRESS='$a'; DBUS_PID=$p"; })"
  pids+=("$DBUS_PID")
fi

status=0
# JOBS (from make) bounds how many test programs run at once; default: the core count.
jobs="${JOBS:-$(nproc)}"
# Test waits are failure bounds; stretch them on shared machines and under sanitizers.
echo "== native tests"
KORVEL_TEST_TIME_SCALE="${KORVEL_TEST_TIME_SCALE:-2}" ctest --test-dir build --output-on-failure --timeout 300 -j "$jobs" || status=1
echo "== native tests under ASan/UBSan"
KORVEL_TEST_TIME_SCALE="${KORVEL_TEST_TIME_SCALE:-4}" \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure --timeout 300 -j "$jobs" -L core || status=1
if [ -f package.json ]; then
  echo "== lint"
  scripts/lint.sh || status=1
  echo "== web unit tests"
  npm run --silent test:unit || status=1
  # The browser suites (Chromium, servers on free loopback ports) and the window suites
  # (the real program, korvel-loopback, on its own fixed ports under the X display) share
  # nothing, so they run side by side; the window suites' output is shown whole when
  # they end. KORVEL_SERIAL_SUITES=1 runs them one after the other instead.
  window=0
  [ -x build/bin/korvel-loopback ] && [ -n "${DISPLAY:-}" ] && window=1
  window_pid=""
  if [ "$window" = 1 ] && [ "${KORVEL_SERIAL_SUITES:-0}" != 1 ]; then
    npm run --silent test:window >test-artifacts/window-tests.log 2>&1 & window_pid=$!
    pids+=("$window_pid")
  fi
  echo "== browser tests"
  npm run --silent test:browser || status=1
  if [ -n "$window_pid" ]; then
    window_status=0
    wait "$window_pid" || window_status=$?
    forget_pid "$window_pid"
    echo "== window tests"
    cat test-artifacts/window-tests.log
    [ "$window_status" = 0 ] || status=1
  elif [ "$window" = 1 ]; then
    echo "== window tests"
    npm run --silent test:window || status=1
  fi
fi
exit $status
