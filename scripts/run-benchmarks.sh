#!/usr/bin/env bash
# Runs every benchmark program and prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
for b in build/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $b"; "$b"
done
for s in native/bench/*.sh; do
  [ -f "$s" ] || continue
  echo "== $s"; bash "$s"
done
