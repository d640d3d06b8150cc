#!/usr/bin/env bash
# Accuracy against the reference: builds the release preset, then runs
# dispatch-cost.test and reference-compare (the same four routines under Google
# Benchmark) alternately, five times each, and prints per routine the median
# ns/op of each and their ratio, ours / reference.
#
#   bench/compare.sh [runs]
#
# Alternating spreads any drift of the machine (clock, other load) over both.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

scripts/deps.sh libbenchmark-dev
cmake --preset release -DORVANE_BUILD_BENCH=ON >/dev/null
cmake --build --preset release --target dispatch-cost.test reference-compare \
  >/dev/null
ours=build/release/examples/dispatch-cost/dispatch-cost.test
reference=build/release/bench/reference-compare

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((i = 1; i <= runs; ++i)); do
  echo "run $i of $runs" >&2
  "$ours" -test.bench=. -test.cpu=1 >>"$out/ours"
  "$reference" --benchmark_format=csv 2>/dev/null >>"$out/reference"
done

awk '
  # Ours: "BenchmarkX  \t  N\t  1.234 ns/op"; the name carries no processor
  # suffix under -test.cpu=1.
  FILENAME ~ /ours$/ && /^Benchmark/ {
    for (f = 2; f <= NF; ++f) if ($f == "ns/op") add("ours", $1, $(f - 1))
  }
  # The reference, as CSV: "BenchmarkX/min_time:1.000/real_time",N,real,cpu,ns
  FILENAME ~ /reference$/ && /^"Benchmark/ {
    split($0, field, ",")
    name = field[1]
    gsub(/"/, "", name)
    sub(/\/.*/, "", name)
    if (field[5] != "ns") { print "unexpected time unit " field[5] > "/dev/stderr"; exit 1 }
    add("reference", name, field[3])
  }
  function add(who, name, value) {
    if (!((who, name) in count)) {
      count[who, name] = 0
      if (who == "ours") order[++names] = name
    }
    values[who, name, ++count[who, name]] = value + 0
  }
  # The median of the values of one side, sorted in place (insertion sort:
  # mawk has no asort).
  function median(who, name,    n, i, j, v) {
    n = count[who, name]
    for (i = 2; i <= n; ++i) {
      v = values[who, name, i]
      for (j = i - 1; j >= 1 && values[who, name, j] > v; --j)
        values[who, name, j + 1] = values[who, name, j]
      values[who, name, j + 1] = v
    }
    return n % 2 ? values[who, name, (n + 1) / 2] \
                 : (values[who, name, n / 2] + values[who, name, n / 2 + 1]) / 2
  }
  END {
    printf "%-28s %14s %16s %16s\n", "routine", "ours ns/op", "reference ns/op", "ours/reference"
    for (k = 1; k <= names; ++k) {
      name = order[k]
      if (!(("reference", name) in count)) { print "no reference figure for " name > "/dev/stderr"; exit 1 }
      o = median("ours", name)
      r = median("reference", name)
      printf "%-28s %14.3f %16.3f %16.3f\n", name, o, r, o / r
    }
  }
' "$out/ours" "$out/reference"
