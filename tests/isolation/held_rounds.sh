#!/usr/bin/env bash
# A held child cannot stall the run. With -test.count=2, TestFlood's child
# runs its second round, printing 16 MiB, while the report waits for
# TestQuick's first, whose child can start only once a place is free: with
# -test.procs=1, only once TestFlood's child has ended. So the parent reads
# the first child running in full while the one the report waits on has
# not started; holding it back at the cap would stall the run for good.
#
#   held_rounds.sh EXECUTABLE
set -uo pipefail
executable=$1
source "$(dirname "$0")/backlog_case.sh"

for procs in 1 2; do
  # A stalled run is ended well before CTest's limit, to say so.
  ORVANE_FLOOD_MIB=16 timeout 60 "$executable" -test.isolate \
    -test.procs=$procs -test.count=2 -test.run='^(TestFlood|TestQuick)$' \
    -test.v >"$work/out" 2>"$work/err"
  status=$?
  ((status != 124)) || fail "-test.procs=$procs: the run stalled"
  ((status == 0)) || fail "-test.procs=$procs: exit status $status"
  check_flood "$work/out" $((16 * 16384)) 2 ||
    fail "-test.procs=$procs: TestFlood's output is not whole"
  order=$(grep -E '^(--- PASS|PASS$|FAIL$)' "$work/out" | sed -E 's/ \(.*//')
  want=$'--- PASS: TestFlood\n--- PASS: TestQuick\n--- PASS: TestFlood\n--- PASS: TestQuick\nPASS'
  [[ $order == "$want" ]] || fail "-test.procs=$procs: results in the order [$order]"
  if ((failed)); then
    grep -v '^flood ' "$work/out"
    cat "$work/err"
    break
  fi
done
exit $failed
