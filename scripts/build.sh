#!/usr/bin/env bash
# Configures and builds Zendrel into build/ (or $ZENDREL_BUILD_DIR) with the `linux` preset: the
# application, zendrel-cli and every test. Compiles through ccache and links with lld when they
# are installed (see CMakeLists.txt). Extra arguments go to the configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENDREL_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" --preset linux "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
