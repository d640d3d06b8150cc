#!/usr/bin/env bash
# -test.benchcpu: the CPU time per iteration, all the process's threads,
# shown as cpu-ns/op after ns/op, and always in the JSON result. A benchmark
# that sleeps shows far less CPU time than wall time; one whose iterations
# each use 100us of CPU time on RunParallel's threads shows at least that,
# whatever the load keeps it waiting, under one processor and under four.
#
#   benchcpu_case.sh EXECUTABLE
set -uo pipefail
executable=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
problem() { echo "$*"; failed=1; }
args=(-test.run='^$' -test.bench='Sleeps|BurnsCpu' -test.benchtime=200x
      -test.cpu=1,4)

"$executable" "${args[@]}" -test.benchcpu >"$work/cpu" 2>/dev/null ||
  problem "the -test.benchcpu run failed"
"$executable" "${args[@]}" >"$work/plain" 2>/dev/null ||
  problem "the plain run failed"
"$executable" "${args[@]}" -test.v=json >"$work/json" 2>/dev/null ||
  problem "the JSON run failed"

# name, ns/op, cpu-ns/op of each result line.
awk -F'\t' '/^Benchmark/ {
  ns = $3; cpu = $4; sub(/ ns\/op$/, "", ns); sub(/ cpu-ns\/op$/, "", cpu)
  if ($4 !~ / cpu-ns\/op$/) cpu = "none"
  gsub(/ /, "", $1); print $1, ns + 0, cpu
}' "$work/cpu" >"$work/figures"
[[ $(wc -l <"$work/figures") -eq 4 ]] ||
  problem "expected 4 results with -test.benchcpu: $(cat "$work/cpu")"
while read -r name ns cpu; do
  [[ $cpu == none ]] && { problem "$name: no cpu-ns/op column after ns/op"; continue; }
  case $name in
    BenchmarkSleeps*)
      awk -v ns="$ns" -v cpu="$cpu" 'BEGIN { exit !(cpu * 4 < ns) }' ||
        problem "$name sleeps, yet its CPU time $cpu is not far below its wall time $ns ns/op" ;;
    BenchmarkBurnsCpu*)
      awk -v cpu="$cpu" 'BEGIN { exit !(cpu >= 95000) }' ||
        problem "$name uses 100us of CPU per iteration, yet cpu-ns/op is $cpu" ;;
  esac
done <"$work/figures"
grep -q 'cpu-ns/op' "$work/plain" &&
  problem "cpu-ns/op shown without -test.benchcpu: $(cat "$work/plain")"
with_cpu=$(jq -s '[.[] | select(.action == "result")
  | select(.cpu_ns_per_op | type == "number")] | length' "$work/json")
((with_cpu == 4)) || problem "$with_cpu of 4 JSON results have cpu_ns_per_op"
exit $failed
