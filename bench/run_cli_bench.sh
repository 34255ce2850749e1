#!/bin/bash
# zendrel-cli's output and standard input, timed against its own `parse --stats` (read and parse
# only) in the same run. Modes run interleaved, round after round, so load on a shared machine
# falls on all of them alike; the medians of wall and CPU (user + system) time are printed.
#
#   bench/run_cli_bench.sh [CLI] [FILE] [ROUNDS]
#   defaults: build/cli/zendrel-cli, $ZENDREL_BENCH_DATA/records-1024mb.json (or bench/data/), 3
#   MODES="stats devnull" limits the modes (stats, the yardstick, must stay).
set -euo pipefail

cli=${1:-build/cli/zendrel-cli}
file=${2:-${ZENDREL_BENCH_DATA:-bench/data}/records-1024mb.json}
rounds=${3:-3}
times=$(mktemp -d)
trap 'rm -rf "$times"' EXIT

read -r -a modes <<<"${MODES:-stats devnull pipe stdin-stats}"
describe() {
    case $1 in
    stats) echo "parse --stats FILE (yardstick)" ;;
    devnull) echo "parse FILE > /dev/null" ;;
    pipe) echo "parse FILE | cat > /dev/null" ;;
    stdin-stats) echo "cat FILE | parse --stats -" ;;
    esac
}
run() {
    local out=$times/$1
    case $1 in
    stats) /usr/bin/time -a -o "$out" -f "%e %U %S" "$cli" parse --stats "$file" >/dev/null ;;
    devnull) /usr/bin/time -a -o "$out" -f "%e %U %S" "$cli" parse "$file" >/dev/null ;;
    pipe) /usr/bin/time -a -o "$out" -f "%e %U %S" "$cli" parse "$file" | cat >/dev/null ;;
    stdin-stats) cat "$file" | /usr/bin/time -a -o "$out" -f "%e %U %S" "$cli" parse --stats - >/dev/null ;;
    esac
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for ((round = 1; round <= rounds; ++round)); do
    for mode in "${modes[@]}"; do run "$mode"; done
done

base_wall=$(awk '{ print $1 }' "$times/stats" | median)
base_cpu=$(awk '{ print $2 + $3 }' "$times/stats" | median)
printf '%-34s %9s %9s %11s %10s\n' "$(basename "$file"), $rounds rounds" "wall s" "cpu s" "wall/stats" "cpu/stats"
for mode in "${modes[@]}"; do
    wall=$(awk '{ print $1 }' "$times/$mode" | median)
    cpu=$(awk '{ print $2 + $3 }' "$times/$mode" | median)
    awk -v d="$(describe "$mode")" -v w="$wall" -v c="$cpu" -v bw="$base_wall" -v bc="$base_cpu" \
        'BEGIN { printf "%-34s %9.2f %9.2f %11.2f %10.2f\n", d, w, c, w / bw, c / bc }'
done
