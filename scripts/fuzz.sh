#!/usr/bin/env bash
# Builds a libFuzzer target with clang into build-fuzz/ and runs it.
# Usage: scripts/fuzz.sh [TARGET] [seconds=600] [extra libFuzzer arguments...]
#   TARGET (or ZENDREL_FUZZ_TARGET): read_document (default), save_splice, path_key,
#   scalar_entry, validate (schema and document pairs; its seeds are written from the
#   official JSON Schema suite in tests/data, or ZENDREL_SCHEMA_SUITE) or query (the
#   query parser and the query and search runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZENDREL_FUZZ_BUILD_DIR:-$root/build-fuzz}
target=${ZENDREL_FUZZ_TARGET:-read_document}
if [ $# -gt 0 ] && ! [[ $1 =~ ^[0-9]+$ ]]; then target=$1; shift; fi
seconds=${1:-600}
shift || true

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZENDREL_BUILD_FUZZ=ON -DZENDREL_BUILD_GUI=OFF -DZENDREL_BUILD_TESTS=OFF >/dev/null

# New inputs go to a scratch corpus so the reviewed seeds stay small.
work="$root/fuzz/out/$target-corpus"
artifacts="$root/fuzz/out/$target-artifacts/"
[ "$target" = read_document ] && work="$root/fuzz/out/corpus" && artifacts="$root/fuzz/out/artifacts/"
mkdir -p "$work" "$artifacts"
seeds=()
case "$target" in
  read_document|save_splice)
    cmake --build "$build" --target "${target}_fuzzer"
    seeds=("$root/fuzz/corpus")
    options=(-dict="$root/fuzz/json.dict" -max_len=4096) ;;
  path_key)
    cmake --build "$build" --target path_key_fuzzer
    seeds=("$root/fuzz/corpus-path-keys")
    options=(-dict="$root/fuzz/json.dict" -max_len=4096) ;;
  scalar_entry)
    cmake --build "$build" --target scalar_entry_fuzzer
    options=(-max_len=4096) ;;
  validate)
    cmake --build "$build" --target validate_fuzzer validate_seeds
    seeds=("$root/fuzz/out/validate-seeds")
    suite=${ZENDREL_SCHEMA_SUITE:-$root/tests/data/json-schema-test-suite/draft2020-12}
    [ -d "${seeds[0]}" ] || "$build/fuzz/validate_seeds" "$suite" "${seeds[0]}"
    options=(-dict="$root/fuzz/schema.dict" -max_len=8192) ;;
  query)
    cmake --build "$build" --target query_fuzzer
    seeds=("$root/fuzz/query_corpus")
    options=(-dict="$root/fuzz/query.dict" -max_len=4096) ;;
  *) echo "unknown fuzz target: $target" >&2; exit 64 ;;
esac
exec nice -n 19 "$build/fuzz/${target}_fuzzer" "$work" "${seeds[@]}" \
  "${options[@]}" -timeout=10 -rss_limit_mb=2048 -max_total_time="$seconds" \
  -artifact_prefix="$artifacts" -print_final_stats=1 "$@"
