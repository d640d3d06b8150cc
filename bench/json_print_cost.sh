#!/usr/bin/env bash
# JSON print cost: the time to run a test that prints 1 GiB in lines of 100
# bytes, with the text report and with the JSON report (-test.v=json, every
# line captured and written as an output event), both read by `cat` into
# /dev/null through a pipe. Runs the two alternately, pinned to CPUs 2-3,
# and prints each one's median wall time with its range and the ratio of
# the medians. The goal is a ratio of at most 2.
#
#   bench/json_print_cost.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

scripts/deps.sh libbenchmark-dev
cmake --preset release -DORVANE_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target print-heavy.test >/dev/null
suite=build/release/bench/print-heavy.test

seconds() {
  local start end
  start=$(date +%s%N)
  taskset -c 2,3 "$suite" "$@" | cat >/dev/null
  end=$(date +%s%N)
  echo "scale=3; ($end - $start) / 1000000000" | bc
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((i = 1; i <= runs; ++i)); do
  echo "run $i of $runs" >&2
  seconds >>"$out/text"
  seconds -test.v=json >>"$out/json"
done

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
range() { sort -n "$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }
text=$(median "$out/text")
json=$(median "$out/json")
echo "text: median ${text}s (range $(range "$out/text")s)"
echo "json: median ${json}s (range $(range "$out/json")s)"
echo "ratio json/text: $(echo "scale=2; $json / $text" | bc)"
