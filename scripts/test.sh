#!/usr/bin/env bash
# Sets up a fresh machine, builds Zendrel and runs every test: first the normal build, then the
# whole suite again in a second build with AddressSanitizer, UndefinedBehaviorSanitizer and
# libstdc++ assertions (see scripts/test-sanitized.sh), then the Qt-free part built for Windows
# and run under Wine (see scripts/test-windows.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

start=$(date +%s)
"$root/scripts/build.sh"
build=${ZENDREL_BUILD_DIR:-$root/build}
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
echo "normal build and tests: $(( $(date +%s) - start )) s"

ZENDREL_SKIP_SETUP=1 "$root/scripts/test-sanitized.sh"

start=$(date +%s)
ZENDREL_SKIP_SETUP=1 "$root/scripts/test-windows.sh"
echo "windows build and tests: $(( $(date +%s) - start )) s"
