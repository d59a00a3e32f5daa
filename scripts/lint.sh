#!/usr/bin/env bash
# The house rules, checked: ESLint over src/, the type checks of the app and of the
# scripts and test rigs written in JavaScript, the locale texts (every language in step
# with English, every key the code reads present in English), and the format of the
# web and native sources (Prettier, clang-format). `make lint` runs it, and so does
# `make test`.
set -uo pipefail
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# ESLint and tsc each build the whole program once; side by side they take two cores.
# The app's type check shares its build info with `npm run build`, so after a build it
# only checks again what changed.
npx eslint src >"$out/eslint" 2>&1 & eslint=$!
{ npx tsc -p tsconfig.json --noEmit --incremental --tsBuildInfoFile build/tsc/app.tsbuildinfo && npx tsc -p tsconfig.scripts.json; } >"$out/tsc" 2>&1 & tsc=$!

status=0
echo "== locale texts"
node scripts/check-locales.mjs || status=1
node scripts/check-text-keys.mjs || status=1
node scripts/locale-versions.mjs --check || status=1
echo "== types (tsc)"
wait "$tsc" || status=1
cat "$out/tsc"
echo "== format (Prettier, clang-format)"
make --no-print-directory format-check || status=1
echo "== ESLint"
wait "$eslint" || status=1
cat "$out/eslint"
[ "$status" = 0 ] && echo "lint: clean"
exit $status
