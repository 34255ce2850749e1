#!/usr/bin/env bash
# Cross-compiles the Qt-free part of Zendrel for 64-bit Windows (the engine, the file commands,
# the credential store, zendrel-cli and their tests) with Debian's mingw-w64 toolchain into
# build-windows/ (or $ZENDREL_WINDOWS_BUILD_DIR) and runs every test under Wine, in a Wine prefix
# made fresh for this run and removed afterwards, without a display (preset linux-mingw-cross; the
# tests there are labelled windows). The comparison of zendrel-cli.exe with the Linux build uses
# $ZENDREL_BUILD_DIR/cli/zendrel-cli (brought up to date).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${ZENDREL_SKIP_SETUP:-}" ] || "$root/scripts/setup.sh"
build=${ZENDREL_WINDOWS_BUILD_DIR:-$root/build-windows}
native=${ZENDREL_BUILD_DIR:-$root/build}

start=$(date +%s)
[ -f "$native/CMakeCache.txt" ] || cmake -S "$root" -B "$native" --preset linux >/dev/null
cmake --build "$native" --parallel "$(nproc)" --target zendrel-cli
cmake -S "$root" -B "$build" --preset linux-mingw-cross -DZENDREL_NATIVE_CLI="$native/cli/zendrel-cli" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zendrel_tests
echo "windows build: $(( $(date +%s) - start )) s"

start=$(date +%s)
source "$root/scripts/wine-prefix.sh"
echo "wine prefix: $(( $(date +%s) - start )) s"

start=$(date +%s)
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
echo "windows tests under wine: $(( $(date +%s) - start )) s"
