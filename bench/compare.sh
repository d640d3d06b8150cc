#!/usr/bin/env bash
# Accuracy and precision against the reference: builds the release preset,
# then runs our suites (dispatch-cost.test and precision.test) and
# reference-compare (the same routines under the reference library)
# alternately, nine times each, all pinned to one processor, and prints per
# routine the median ns/op of each, their ratio (ours / reference) and each
# side's coefficient of variation over the runs.
#
#   bench/compare.sh [runs] [cpu]
#
# `cpu` defaults to the last processor this process may use. Alternating
# spreads any drift of the machine (clock, other load) over both sides; the
# load average before and after is printed, since on a shared machine it is
# part of what the figures mean.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-9}
cpu=${2:-$(taskset -cp $$ | sed 's/.*[ ,-]//')}

scripts/deps.sh libbenchmark-dev
cmake --preset release -DORVANE_BUILD_BENCH=ON >/dev/null
cmake --build --preset release \
  --target dispatch-cost.test precision.test reference-compare >/dev/null
dispatch=build/release/examples/dispatch-cost/dispatch-cost.test
precision=build/release/bench/precision.test
reference=build/release/bench/reference-compare

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "pinned to cpu $cpu; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 1; i <= runs; ++i)); do
  echo "run $i of $runs" >&2
  taskset -c "$cpu" "$dispatch" -test.bench=. -test.cpu=1 >>"$out/ours"
  taskset -c "$cpu" "$precision" -test.bench=. -test.cpu=1 >>"$out/ours"
  taskset -c "$cpu" "$reference" --benchmark_format=csv 2>/dev/null \
    >>"$out/reference"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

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
  # Sample standard deviation over the mean, in percent.
  function cv(who, name,    n, i, sum, mean, squares) {
    n = count[who, name]
    if (n < 2) return 0
    for (i = 1; i <= n; ++i) sum += values[who, name, i]
    mean = sum / n
    for (i = 1; i <= n; ++i) squares += (values[who, name, i] - mean) ^ 2
    return 100 * sqrt(squares / (n - 1)) / mean
  }
  END {
    printf "%-28s %11s %11s %9s %8s %8s\n", "routine", "ours ns/op", "ref ns/op",
           "ours/ref", "ours CV", "ref CV"
    for (k = 1; k <= names; ++k) {
      name = order[k]
      if (!(("reference", name) in count)) { print "no reference figure for " name > "/dev/stderr"; exit 1 }
      o = median("ours", name)
      r = median("reference", name)
      printf "%-28s %11.3f %11.3f %9.3f %7.2f%% %7.2f%%\n", name, o, r, o / r,
             cv("ours", name), cv("reference", name)
    }
  }
' "$out/ours" "$out/reference"
