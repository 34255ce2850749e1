#!/usr/bin/env bash
# Runs zendrel-cli.exe under Wine and the Linux zendrel-cli on the same inputs, one case per line
# of the case table, and checks that both give the same exit status, the same standard output,
# the same standard error (or both an operating-system error) and the same files afterwards.
# Messages name a file by its path, which differs between the two: each side's case folder reads
# as FOLDER/ when standard error is compared, and Wine's own notices ("wine: ...", such as that
# drive Z: has no volume serial number) are left out.
# usage: cli_parity.sh WINDOWS_CLI LINUX_CLI WINE CASES FIXTURE_DIR...
set -uo pipefail
windows_cli=$1 linux_cli=$2 wine=$3 cases=$4
shift 4
fixtures=("$@")

work=$(mktemp -d "${TMPDIR:-/tmp}/zendrel-parity.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Wine reaches the Linux file system as drive Z:.
windows_path() { local p="Z:$1"; echo "${p//\//\\}"; }

# The standard error of one side of the current case, with its case folder written as FOLDER/.
errors_of() {
  local text
  text=$(grep -v '^wine: ' "$work/$number/$1.err")
  if [ "$1" = windows ]; then
    text=${text//"$(windows_path "$work/$number/windows")\\"/FOLDER/}
    text=${text//"Z:$work/$number/windows/"/FOLDER/}
  else
    text=${text//"$work/$number/linux/"/FOLDER/}
  fi
  printf '%s' "$text"
}

passed=0 failed=0 number=0
fail() {
  echo "FAIL $number: $1"
  failed=$((failed + 1))
}

while IFS=$'\t' read -r -a fields; do
  [ ${#fields[@]} -eq 0 ] || [[ ${fields[0]} == \#* ]] && continue
  number=$((number + 1))
  mode=${fields[0]}
  for side in linux windows; do
    mkdir -p "$work/$number/$side"
    for dir in "${fixtures[@]}"; do cp -p "$dir"/* "$work/$number/$side/"; done
  done
  linux_args=() windows_args=()
  for arg in "${fields[@]:1}"; do
    case $arg in
      @/*) name=${arg#@/}
           linux_args+=("$work/$number/linux/$name"); windows_args+=("Z:$work/$number/windows/$name") ;;
      @*)  name=${arg#@}
           linux_args+=("$work/$number/linux/$name"); windows_args+=("$(windows_path "$work/$number/windows/$name")") ;;
      *)   linux_args+=("$arg"); windows_args+=("$arg") ;;
    esac
  done
  (cd "$work/$number/linux" && "$linux_cli" "${linux_args[@]}" </dev/null >"$work/$number/linux.out" 2>"$work/$number/linux.err")
  linux_status=$?
  (cd "$work/$number/windows" && "$wine" "$windows_cli" "${windows_args[@]}" </dev/null \
     >"$work/$number/windows.out" 2>"$work/$number/windows.err")
  windows_status=$?

  label="${fields[*]:1}"
  before=$failed
  [ "$linux_status" -eq "$windows_status" ] ||
    fail "$label: exit status $windows_status on Windows, $linux_status on Linux"
  cmp -s "$work/$number/linux.out" "$work/$number/windows.out" ||
    fail "$label: standard output differs ($(cmp "$work/$number/linux.out" "$work/$number/windows.out" 2>&1))"
  case $mode in
    same)
      [ "$(errors_of linux)" = "$(errors_of windows)" ] ||
        fail "$label: standard error differs: Windows '$(errors_of windows)', Linux '$(errors_of linux)'" ;;
    os-error)
      for side in linux windows; do
        grep -Eq ' \(os error [0-9]+\)$' "$work/$number/$side.err" ||
          fail "$label: no operating-system error on $side: '$(cat "$work/$number/$side.err")'"
      done ;;
    *) fail "$label: unknown comparison '$mode'" ;;
  esac
  # The inputs after the run, edited or not, and nothing left beside them.
  if ! folders=$(diff -r "$work/$number/linux" "$work/$number/windows" 2>&1); then
    fail "$label: files differ afterwards: $folders"
  fi
  [ "$failed" -eq "$before" ] && passed=$((passed + 1)) && echo "ok $number: $label"
done <"$cases"

[ "$number" -gt 0 ] || { echo "no cases in $cases"; exit 1; }
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
