#!/usr/bin/env bash
# Sets up a fresh machine, builds Zendrel into build/ and runs the tests.
#
#   bash scripts/test.sh         the quick run: the normal suite without the cases labelled slow
#   bash scripts/test.sh --all   everything CI runs: the whole normal suite, then the sanitized suite
#                                (scripts/test-sanitized.sh), the tests that start threads under
#                                ThreadSanitizer (scripts/test-threads.sh) and the Windows build's
#                                tests under Wine (scripts/test-windows.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
all=0
case "${1:-}" in
  --all) all=1 ;;
  "") ;;
  *) echo "usage: bash scripts/test.sh [--all]" >&2; exit 64 ;;
esac
"$root/scripts/setup.sh"
build=${ZENDREL_BUILD_DIR:-$root/build}
total=$(date +%s)

start=$(date +%s)
"$root/scripts/build.sh"
echo "normal build: $(( $(date +%s) - start )) s"
start=$(date +%s)
if [ "$all" = 1 ]; then
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
else
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300 --label-exclude slow
fi
echo "normal tests: $(( $(date +%s) - start )) s"

if [ "$all" = 0 ]; then
  cat <<TEXT

Quick run passed: the normal suite without its slowest cases ($(( $(date +%s) - total )) s).
Still to run, all of them with: bash scripts/test.sh --all
  the slow cases         ctest --test-dir build -L slow
  the sanitized suite    bash scripts/test-sanitized.sh       (build-sanitize/)
  ThreadSanitizer        bash scripts/test-threads.sh         (build-tsan/, the tests labelled threads)
  Windows under Wine     bash scripts/test-windows.sh         (build-windows/)
TEXT
  exit 0
fi

ZENDREL_SKIP_SETUP=1 "$root/scripts/test-sanitized.sh"
ZENDREL_SKIP_SETUP=1 "$root/scripts/test-threads.sh"
start=$(date +%s)
ZENDREL_SKIP_SETUP=1 "$root/scripts/test-windows.sh"
echo "windows build and tests: $(( $(date +%s) - start )) s"
echo "all tests: $(( $(date +%s) - total )) s"
