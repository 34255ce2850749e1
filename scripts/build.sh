#!/usr/bin/env bash
# Configures and builds Zendrel into build/ (or $ZENDREL_BUILD_DIR). Compiles through ccache when it
# is installed, so a second checkout of the project (a git worktree beside it) reuses the objects.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENDREL_BUILD_DIR:-$root/build}
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
