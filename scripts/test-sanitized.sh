#!/usr/bin/env bash
# Builds the tests (and the zendrel-cli they run) with AddressSanitizer, UndefinedBehaviorSanitizer
# and libstdc++ assertions into build-sanitize/ (or $ZENDREL_SANITIZE_BUILD_DIR; preset
# linux-sanitized) and runs every test there, the UI tests on the offscreen platform included.
# Any finding, a leak included, fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -n "${ZENDREL_SKIP_SETUP:-}" ] || "$root/scripts/setup.sh"
build=${ZENDREL_SANITIZE_BUILD_DIR:-$root/build-sanitize}

# The test binaries also run at build time (to list their tests), so the options hold for both.
# The test preset linux-sanitized sets the same.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

start=$(date +%s)
cmake -S "$root" -B "$build" --preset linux-sanitized "$@" >/dev/null
# Only what the tests need: the test executables and the programs they start.
cmake --build "$build" --parallel "$(nproc)" --target zendrel_tests
echo "sanitized build: $(( $(date +%s) - start )) s"

start=$(date +%s)
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600
echo "sanitized tests: $(( $(date +%s) - start )) s"
