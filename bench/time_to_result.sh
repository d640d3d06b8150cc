#!/usr/bin/env bash
# Time to a result: how long one benchmark's whole measurement lasts against
# its final call, under the default benchmark time of 1s.
#
#   bench/time_to_result.sh [runs]
#
# For each dispatch-cost benchmark, `runs` times (default 5), runs a process
# that measures that benchmark alone and prints the process's wall time (probe,
# growth calls, final call, and the process's own start and exit, so an upper
# bound on the measurement), the final call's length (N x ns/op as reported)
# and their ratio. The goal is a ratio of at most 1.3 with a final call of at
# least 1s.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target dispatch-cost.test >/dev/null
suite=build/release/examples/dispatch-cost/dispatch-cost.test

printf '%-28s %3s %12s %10s %10s %7s\n' benchmark run N final_ms whole_ms ratio
for benchmark in BenchmarkInterface BenchmarkInterfaceNoInline \
    BenchmarkGeneric BenchmarkGenericNoInline; do
  for ((i = 1; i <= runs; ++i)); do
    start=$(date +%s%N)
    line=$("$suite" "-test.bench=^$benchmark\$" -test.run=NONE -test.cpu=1 |
      grep "^$benchmark")
    end=$(date +%s%N)
    awk -v name="$benchmark" -v run="$i" -v whole_ns="$((end - start))" '{
      n = $2
      for (f = 3; f <= NF; ++f) if ($f == "ns/op") ns_per_op = $(f - 1)
      final_ms = n * ns_per_op / 1e6
      whole_ms = whole_ns / 1e6
      printf "%-28s %3d %12d %10.1f %10.1f %7.3f\n", name, run, n, final_ms, whole_ms, whole_ms / final_ms
    }' <<<"$line"
  done
done
