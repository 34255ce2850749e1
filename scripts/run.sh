#!/usr/bin/env bash
# Sets up a fresh machine, builds Zendrel and launches it on the given files (or on the sample
# document shipped in samples/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${ZENDREL_BUILD_DIR:-$root/build}
if [ $# -eq 0 ]; then set -- "$root/samples/orders.json"; fi
exec "$build/app/zendrel" "$@"
