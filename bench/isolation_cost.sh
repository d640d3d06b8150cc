#!/usr/bin/env bash
# What -test.isolate costs: the time each test's child process adds, and how
# much several children at once gain when tests wait.
#
#   bench/isolation_cost.sh [runs]
#
# Overhead: 200 tests that return at once, in process and then isolated with
# -test.procs=1, alternating, `runs` pairs (default 7), both pinned to one
# processor (taskset -c 2); per test, (isolated - in process) / 200.
# Speed-up: 200 tests that each sleep 20 ms, isolated with -test.procs=1 and
# with -test.procs=0 (one child per processor), alternating; the ratio of the
# two times. Prints every pair, then the medians with the smallest and
# largest value. Goals: under 3 ms per test, and at least 3x.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}

scripts/deps.sh
cmake --preset release -DORVANE_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target isolation-cost.test >/dev/null
suite=build/release/bench/isolation-cost.test

# Wall time of one run in microseconds; the run must pass.
wall_us() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

summary() {  # label, then one value per line on standard input
  sort -g | awk -v label="$1" '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%s: median %.3f (min %.3f, max %.3f, %d runs)\n", label, m, v[1], v[NR], NR }'
}

overheads=()
echo "200 trivial tests, pinned to processor 2: in process, isolated (-test.procs=1)"
for ((i = 1; i <= runs; ++i)); do
  in_process=$(wall_us taskset -c 2 "$suite" -test.run='^TestTrivial')
  isolated=$(wall_us taskset -c 2 "$suite" -test.run='^TestTrivial' -test.isolate -test.procs=1)
  overhead=$(awk -v a="$isolated" -v b="$in_process" 'BEGIN { printf "%.3f", (a - b) / 200 / 1000 }')
  overheads+=("$overhead")
  printf '  run %d: %8.1f ms  %8.1f ms  -> %s ms per test\n' "$i" \
    "$(awk -v t="$in_process" 'BEGIN { print t / 1000 }')" \
    "$(awk -v t="$isolated" 'BEGIN { print t / 1000 }')" "$overhead"
done

speedups=()
echo "200 tests sleeping 20 ms, isolated: -test.procs=1, -test.procs=0 ($(nproc) processors)"
for ((i = 1; i <= runs; ++i)); do
  one=$(wall_us "$suite" -test.run='^TestSleep' -test.isolate -test.procs=1)
  all=$(wall_us "$suite" -test.run='^TestSleep' -test.isolate -test.procs=0)
  speedup=$(awk -v a="$one" -v b="$all" 'BEGIN { printf "%.2f", a / b }')
  speedups+=("$speedup")
  printf '  run %d: %8.1f ms  %8.1f ms  -> %sx\n' "$i" \
    "$(awk -v t="$one" 'BEGIN { print t / 1000 }')" \
    "$(awk -v t="$all" 'BEGIN { print t / 1000 }')" "$speedup"
done

printf '%s\n' "${overheads[@]}" | summary "overhead per test (ms)"
printf '%s\n' "${speedups[@]}" | summary "speed-up with one child per processor (x)"
