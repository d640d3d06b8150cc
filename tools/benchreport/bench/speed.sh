#!/usr/bin/env bash
# Times benchreport on generated reports: one summary of LINES result lines
# and one comparison of two such reports. A measurement to run by hand, not
# a test: the figures depend on the machine.
#
#   speed.sh BENCHREPORT [LINES [BENCHMARKS]]
set -euo pipefail
benchreport=$1
lines=${2:-100000}
benchmarks=${3:-8}
[[ -x $benchreport ]] || { echo "not an executable: $benchreport" >&2; exit 2; }
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$here/generate_report.sh" "$lines" "$benchmarks" 1 >"$work/old.txt"
"$here/generate_report.sh" "$lines" "$benchmarks" 2 >"$work/new.txt"

# Best of three, in milliseconds of wall-clock time.
best_of_three() {
  local best=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    local ms=$(((end - start) / 1000000))
    [[ -z $best || $ms -lt $best ]] && best=$ms
  done
  echo "$best"
}

echo "summary of $lines lines, $benchmarks benchmarks: $(best_of_three "$benchreport" "$work/old.txt") ms"
echo "comparison of 2 x $lines lines: $(best_of_three "$benchreport" "$work/old.txt" "$work/new.txt") ms"
echo "summary of $lines lines with chart: $(best_of_three "$benchreport" -svg "$work/chart.svg" "$work/old.txt") ms"
