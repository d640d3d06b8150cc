#!/usr/bin/env bash
# Counting cost: what allocation counting adds to an allocation-heavy
# benchmark. Builds alloc-heavy.test twice, from the release preset (counting
# on) and with ORVANE_COUNT_ALLOCS=OFF in build/release-nocount (nothing
# interposed), runs the two alternately five times each and prints the median
# ns/op of each and their ratio. The goal is a ratio of at most 1.10.
#
#   bench/counting_cost.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

scripts/deps.sh libbenchmark-dev
cmake --preset release -DORVANE_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target alloc-heavy.test >/dev/null
cmake --preset release -B build/release-nocount -DORVANE_BUILD_BENCH=ON \
  -DORVANE_COUNT_ALLOCS=OFF >/dev/null
cmake --build build/release-nocount --target alloc-heavy.test >/dev/null
counting=build/release/bench/alloc-heavy.test
plain=build/release-nocount/bench/alloc-heavy.test

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((i = 1; i <= runs; ++i)); do
  echo "run $i of $runs" >&2
  "$counting" -test.bench=. -test.cpu=1 >>"$out/counting"
  # This build says on stderr that it leaves the memory columns out.
  "$plain" -test.bench=. -test.cpu=1 2>/dev/null >>"$out/plain"
done

awk '
  /^Benchmark/ {
    who = FILENAME ~ /counting$/ ? "counting" : "plain"
    for (f = 3; f <= NF; ++f) {
      if ($f == "ns/op") values[who, ++count[who]] = $(f - 1) + 0
      if ($f == "allocs/op") allocs[who] = $(f - 1)
    }
  }
  # The median of one side, sorted in place (insertion sort: mawk has no
  # asort).
  function median(who,    n, i, j, v) {
    n = count[who]
    for (i = 2; i <= n; ++i) {
      v = values[who, i]
      for (j = i - 1; j >= 1 && values[who, j] > v; --j)
        values[who, j + 1] = values[who, j]
      values[who, j + 1] = v
    }
    return n % 2 ? values[who, (n + 1) / 2] \
                 : (values[who, n / 2] + values[who, n / 2 + 1]) / 2
  }
  END {
    # The counting build must show that it counted, or the comparison
    # compares nothing.
    if (allocs["counting"] != 1) {
      print "the counting build reported " allocs["counting"] " allocs/op, not 1" > "/dev/stderr"
      exit 1
    }
    c = median("counting")
    p = median("plain")
    printf "%-28s %18s %18s %10s\n", "benchmark", "counting ns/op", "not counting ns/op", "ratio"
    printf "%-28s %18.2f %18.2f %10.3f\n", "BenchmarkNewDelete", c, p, c / p
  }
' "$out/counting" "$out/plain"
