#!/usr/bin/env bash
# What the JUnit report costs a suite of many trivial tests.
#
#   bench/junit_overhead.sh [pairs] [tests]
#
# Builds a suite of `tests` (default 2000) empty tests against the release
# build and runs it `pairs` times (default 15) without and with
# -test.junit, alternating and pinned to one processor, each run timed as a
# whole process. Prints each pair, then the medians, the quartiles and the
# median of the per-pair ratios. The goal is a ratio of at most 1.05.
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-15}
tests=${2:-2000}
cpu=${BENCH_CPU:-2}

scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target orvane_harness_main >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  echo '#include "harness/harness.h"'
  echo 'namespace {'
  echo 'template <int kN> void TestTrivial(harness::TestContext&) {}'
  echo 'const harness::Suite kSuite{"orvane/bench/many", {'
  for ((i = 0; i < tests; ++i)); do echo "HARNESS_TEST(TestTrivial<$i>),"; done
  echo '}};'
  echo '}'
} >"$work/many_test.cpp"
g++ -std=c++20 -O2 -Iharness/include "$work/many_test.cpp" -o "$work/many.test" \
  build/release/harness/libharness_main.a build/release/harness/libharness.a \
  build/release/harness/src/print/libharness_print.a -lre2 -pthread

run_ns() {
  local start end
  start=$(date +%s%N)
  taskset -c "$cpu" "$work/many.test" "$@" >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}

printf '%4s %12s %12s %7s\n' pair plain_ms junit_ms ratio
: >"$work/pairs"
for ((i = 1; i <= pairs; ++i)); do
  # Alternate which goes first, so that neither always runs on a warmer
  # machine.
  if ((i % 2)); then
    plain=$(run_ns)
    junit=$(run_ns -test.junit="$work/report.xml")
  else
    junit=$(run_ns -test.junit="$work/report.xml")
    plain=$(run_ns)
  fi
  echo "$plain $junit" >>"$work/pairs"
  awk -v i="$i" -v p="$plain" -v j="$junit" \
    'BEGIN { printf "%4d %12.1f %12.1f %7.3f\n", i, p / 1e6, j / 1e6, j / p }'
done
xmllint --noout "$work/report.xml"

# Medians and quartiles of each column, sorted.
awk '{ print $1 / 1e6 }' "$work/pairs" | sort -g >"$work/plain"
awk '{ print $2 / 1e6 }' "$work/pairs" | sort -g >"$work/junit"
awk '{ print $2 / $1 }' "$work/pairs" | sort -g >"$work/ratio"
quartiles() {
  awk '{ v[NR] = $1 } END {
    printf "median %.3f (quartiles %.3f .. %.3f, range %.3f .. %.3f)\n",
      v[int((NR + 1) / 2)], v[int((NR + 3) / 4)], v[int((3 * NR + 1) / 4)],
      v[1], v[NR]
  }' "$1"
}
echo "plain ms: $(quartiles "$work/plain")"
echo "junit ms: $(quartiles "$work/junit")"
echo "ratio:    $(quartiles "$work/ratio")"
