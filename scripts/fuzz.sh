#!/usr/bin/env bash
# Builds the libFuzzer target with clang into build-fuzz/ and runs it.
# Usage: scripts/fuzz.sh [seconds=600] [extra libFuzzer arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENDREL_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-600}
shift || true

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZENDREL_BUILD_FUZZ=ON -DZENDREL_BUILD_GUI=OFF -DZENDREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target read_document_fuzzer

# New inputs go to a scratch corpus so the seeds in fuzz/corpus stay small and reviewed.
work="$root/fuzz/out/corpus"
artifacts="$root/fuzz/out/artifacts/"
mkdir -p "$work" "$artifacts"
exec nice -n 19 "$build/fuzz/read_document_fuzzer" "$work" "$root/fuzz/corpus" \
  -dict="$root/fuzz/json.dict" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -max_total_time="$seconds" \
  -artifact_prefix="$artifacts" -print_final_stats=1 "$@"
