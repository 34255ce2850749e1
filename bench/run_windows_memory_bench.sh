#!/usr/bin/env bash
# Peak memory of reading one document with the Linux zendrel-cli and with zendrel-cli.exe under
# Wine (in a fresh prefix), on the same file, one after the other (`parse --stats`; on Windows the
# peak is the process's peak working set):
#   bench/run_windows_memory_bench.sh [FILE]     # default: bench/data/records-100mb.json
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${ZENDREL_BENCH_BUILD_DIR:-$root/build-bench}
windows=${ZENDREL_WINDOWS_BENCH_BUILD_DIR:-$root/build-windows-bench}
file=$(realpath -m "${1:-${ZENDREL_BENCH_DATA:-$root/bench/data}/records-100mb.json}")
"$root/scripts/setup.sh"
cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENDREL_BUILD_GUI=OFF \
      -DZENDREL_BUILD_TESTS=OFF -DZENDREL_BUILD_BENCH=ON >/dev/null
cmake --build "$native" --target generate_documents zendrel-cli >/dev/null
cmake -S "$root" -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZENDREL_BUILD_GUI=OFF \
      -DZENDREL_BUILD_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$windows" --target zendrel-cli >/dev/null
if [ ! -f "$file" ]; then
  mkdir -p "$(dirname "$file")"
  "$native/bench/generate_documents" json "$file" 100
fi
source "$root/scripts/wine-prefix.sh"
cat "$file" >/dev/null # warm the page cache so both start alike
for run in 1 2 3; do
  echo "linux   $run: $("$native/cli/zendrel-cli" parse --stats "$file")"
  echo "windows $run: $("$wine" "$windows/cli/zendrel-cli.exe" parse --stats "Z:$file")"
done
