#!/usr/bin/env bash
# Memory: the peak resident memory of a process that measures one
# dispatch-cost benchmark with -test.benchtime=1000000000x, that is a probe
# and one call writing 10^9 bytes to its buffer. The goal is a peak below
# 1.15 GB (1.15 * 10^9 bytes): the buffer's own 10^9 bytes and little else.
#
#   bench/memory.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh time
cmake --preset release >/dev/null
cmake --build --preset release --target dispatch-cost.test >/dev/null
suite=build/release/examples/dispatch-cost/dispatch-cost.test

usage=$(mktemp)
trap 'rm -f "$usage"' EXIT
printf '%-28s %12s %10s %14s %10s\n' benchmark N ns/op peak_KiB peak_GB
for benchmark in BenchmarkInterface BenchmarkInterfaceNoInline \
    BenchmarkGeneric BenchmarkGenericNoInline; do
  line=$(/usr/bin/time -v -o "$usage" "$suite" "-test.bench=^$benchmark\$" \
    -test.run=NONE -test.cpu=1 -test.benchtime=1000000000x |
    grep "^$benchmark")
  # GNU time reports the peak in KiB.
  peak_kib=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$usage")
  awk -v name="$benchmark" -v peak_kib="$peak_kib" '{
    for (f = 3; f <= NF; ++f) if ($f == "ns/op") ns_per_op = $(f - 1)
    printf "%-28s %12d %10s %14d %10.3f\n", name, $2, ns_per_op, peak_kib, peak_kib * 1024 / 1e9
  }' <<<"$line"
done
