#!/usr/bin/env bash
# Colliding keys against random keys, and a huge string with one escape against one without.
#   bench/run_hostile_bench.sh            # 80,000 keys, a 1 GB string
#   KEYS=20000 STRING_MB=256 bench/run_hostile_bench.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENDREL_BENCH_BUILD_DIR:-$root/build-bench}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENDREL_BUILD_GUI=OFF \
      -DZENDREL_BUILD_TESTS=OFF -DZENDREL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target hostile_bench >/dev/null
"$build/bench/hostile_bench" keys "${KEYS:-80000}"
for kind in plain escaped; do
  "$build/bench/hostile_bench" string "${STRING_MB:-1024}" "$kind"
done
