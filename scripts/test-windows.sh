#!/usr/bin/env bash
# Cross-compiles the Qt-free part of Zendrel for 64-bit Windows (the engine, the file commands,
# the credential store, zendrel-cli and their tests) with Debian's mingw-w64 toolchain into
# build-windows/ (or $ZENDREL_WINDOWS_BUILD_DIR) and runs every test under Wine, in a Wine prefix
# made fresh for this run and removed afterwards, without a display. The comparison of
# zendrel-cli.exe with the Linux build uses $ZENDREL_BUILD_DIR/cli/zendrel-cli (brought up to date).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${ZENDREL_SKIP_SETUP:-}" ] || "$root/scripts/setup.sh"
build=${ZENDREL_WINDOWS_BUILD_DIR:-$root/build-windows}
native=${ZENDREL_BUILD_DIR:-$root/build}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

start=$(date +%s)
[ -f "$native/CMakeCache.txt" ] || cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native" --parallel "$(nproc)" --target zendrel-cli
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DZENDREL_BUILD_GUI=OFF \
  -DZENDREL_NATIVE_CLI="$native/cli/zendrel-cli" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zendrel_tests
echo "windows build: $(( $(date +%s) - start )) s"

# A prefix of our own: nothing from an earlier run or from the user's ~/.wine takes part.
start=$(date +%s)
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/zendrel-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installers (they would ask through a window); no display at all.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# One server for the whole run, started before the prefix is made: each test program then starts
# in a fraction of a second. (Letting the set-up's server end and starting another left the first
# program of the run hanging at its exit.)
"$wineserver" -p
"$wine" wineboot --init >/dev/null 2>&1
echo "wine prefix: $(( $(date +%s) - start )) s"

start=$(date +%s)
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
echo "windows tests under wine: $(( $(date +%s) - start )) s"
