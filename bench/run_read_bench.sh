#!/usr/bin/env bash
# Generates the benchmark documents (once, under bench/data/) and times read document against
# RapidJSON's and simdjson's DOM parse on each, every reader in its own process.
#   bench/run_read_bench.sh            # 100 MB and 1 GB JSON, 500 MB JSON Lines
#   SIZES="json:100" bench/run_read_bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENDREL_BENCH_BUILD_DIR:-$root/build-bench}
data=${ZENDREL_BENCH_DATA:-$root/bench/data}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENDREL_BUILD_GUI=OFF \
      -DZENDREL_BUILD_TESTS=OFF -DZENDREL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target generate_documents read_bench >/dev/null
mkdir -p "$data"
for doc in ${SIZES:-json:100 json:1024 jsonl:500}; do
  kind=${doc%%:*}; mb=${doc##*:}
  file="$data/records-${mb}mb.$kind"
  [ -f "$file" ] || "$build/bench/generate_documents" "$kind" "$file" "$mb"
  cat "$file" > /dev/null # warm the page cache so every reader starts alike
  for reader in zendrel rapidjson simdjson; do
    "$build/bench/read_bench" "$reader" "$file"
  done
done
