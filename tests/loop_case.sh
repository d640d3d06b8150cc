#!/usr/bin/env bash
# The loop over the context, by what it measures, checked as counts and
# bounds that hold on a loaded machine:
# - the routine runs once per measurement (its set-up line once each);
# - with a duration, the reported batch lasts at least the benchmark time,
#   and the loop ran it and the batches before it;
# - with 100x, exactly 100 iterations, and set-up and teardown of 200 ms
#   each are not in the time;
# - time with the timer stopped inside the loop is not either, and the
#   wall-clock bound ends a loop whose timer is stopped nearly throughout;
# - ReportAllocs and SetBytes give their columns.
#
#   loop_case.sh EXECUTABLE
set -uo pipefail
executable=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
problem() { echo "$*"; failed=1; }
run() { "$executable" -test.run='^$' -test.cpu=1 "$@" >"$work/out" 2>"$work/err"; }
# name, N, ns/op and the rest of each result line (its other columns).
results() {
  awk -F'\t' '/^Benchmark/ {
    ns = $3; sub(/ ns\/op$/, "", ns); gsub(/ /, "", $1); gsub(/ /, "", $2)
    rest = ""; for (i = 4; i <= NF; ++i) rest = rest "\t" $i
    print $1, $2, ns + 0, rest
  }' "$work/out"
}

run -test.bench=Counted -test.benchtime=50ms -test.cpu=1,2 -test.count=2 ||
  problem "Counted failed: $(cat "$work/out" "$work/err")"
setups=$(grep -c '^set-up$' "$work/out")
((setups == 4)) || problem "4 measurements ran the routine $setups times"
while read -r name n ns rest; do
  iterations=$(grep -oE '[0-9]+ iterations' <<<"$rest" | cut -d' ' -f1)
  awk -v n="$n" -v ns="$ns" 'BEGIN { exit !(n * ns >= 0.995 * 50e6) }' ||
    problem "$name: its last batch, $n x $ns ns, is shorter than the 50ms benchmark time"
  ((iterations >= n)) ||
    problem "$name: the loop ran $iterations iterations, fewer than the batch's $n"
done < <(results)
[[ $(results | wc -l) -eq 4 ]] || problem "expected 4 results: $(cat "$work/out")"

start=$(date +%s%N)
run -test.bench=SlowSetUp -test.benchtime=100x || problem "SlowSetUp failed"
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
read -r name n ns _ < <(results)
((n == 100)) || problem "$name: 100x gave N = $n"
awk -v ns="$ns" 'BEGIN { exit !(100 * ns < 100e6) }' ||
  problem "$name: 100 iterations took $ns ns/op, so the 200 ms set-up or teardown was timed"
((elapsed_ms >= 400)) || problem "$name: the run took ${elapsed_ms}ms, less than its set-up and teardown"

run -test.bench=StopsTimer -test.benchtime=100x || problem "StopsTimer failed"
read -r name n ns _ < <(results)
awk -v ns="$ns" 'BEGIN { exit !(ns < 50000) }' ||
  problem "$name: $ns ns/op, so the 100us with the timer stopped was timed"

run -test.bench=StopsTimer -test.benchtime=20ms || problem "StopsTimer 20ms failed"
grep -qE '^testing: BenchmarkStopsTimer: the timer was stopped for most of the wall time \(it ran for .+ of the last batch.s .+\); N grows no further past the wall-clock bound of 100ms$' \
  "$work/err" || problem "no wall-clock note for the batch: $(cat "$work/err")"

run -test.bench=Allocates -test.benchtime=100x || problem "Allocates failed"
read -r name n ns rest < <(results)
if grep -q 'this build does not count allocations' "$work/err"; then
  grep -qP '^ *[0-9.]+ MB/s$' <<<"$rest" || problem "$name: want MB/s alone: $rest"
else
  grep -qP '^ *[0-9.]+ MB/s\t +64 B/op\t +1 allocs/op$' <<<"$rest" ||
    problem "$name: want MB/s, 64 B/op and 1 allocs/op: $rest"
fi
exit $failed
