#!/usr/bin/env bash
# Builds the protocol reader's libFuzzer target with clang (ASan + UBSan) and, unless
# --build-only is given, fuzzes it for a few seconds from the seed corpus.
#   scripts/fuzz-protocol.sh [--build-only] [OUT_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
if [ "${1:-}" = "--build-only" ]; then build_only=1; shift; fi
out="${1:-build/fuzz}"
seconds="${2:-20}"
mkdir -p "$out"
CXX="${FUZZ_CXX:-clang++}"
defs=(-Inative/src)
san=(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1 -std=c++20)

# Boost.JSON's compiled part changes never; build it once, without coverage instrumentation.
if [ ! -f "$out/boost_json.o" ] || [ native/fuzz/boost_json_impl.cpp -nt "$out/boost_json.o" ]; then
  "$CXX" "${san[@]}" "${defs[@]}" -c native/fuzz/boost_json_impl.cpp -o "$out/boost_json.o"
fi
"$CXX" "${san[@]}" -fsanitize=fuzzer "${defs[@]}" \
  native/fuzz/fuzz_protocol.cpp native/src/protocol/reader.cpp native/src/protocol/writer.cpp \
  native/src/core/json.cpp "$out/boost_json.o" -lpthread -o "$out/fuzz_protocol"
[ "$build_only" = 1 ] && exit 0

work="$out/corpus"
mkdir -p "$work"
cp -n native/fuzz/corpus/* "$work/" 2>/dev/null || true
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$out/fuzz_protocol" -max_total_time="$seconds" -max_len=65536 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/" "$work"
