#!/usr/bin/env bash
# Builds the tests that start threads (CTest label `threads`: the save, reading and validation
# workers, the gateways' pools, the single-instance server) with ThreadSanitizer into build-tsan/
# (or $ZENDREL_TSAN_BUILD_DIR; preset linux-tsan) and runs them there. Any data race fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${ZENDREL_SKIP_SETUP:-}" ] || "$root/scripts/setup.sh"
build=${ZENDREL_TSAN_BUILD_DIR:-$root/build-tsan}

# The test binaries also run at build time (to list their tests), so the options hold for both.
# The test preset linux-tsan sets the same.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$root/tests/sanitizers/tsan.supp"

start=$(date +%s)
cmake -S "$root" -B "$build" --preset linux-tsan "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zendrel_thread_tests
echo "thread-sanitized build: $(( $(date +%s) - start )) s"

start=$(date +%s)
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600 --label-regex '^threads$'
echo "thread-sanitized tests: $(( $(date +%s) - start )) s"
