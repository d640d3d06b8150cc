#!/usr/bin/env bash
# A child held back is not stopped for the time it waited. With
# -test.procs=2 and -test.testtimeout=3s, TestHangIgnoringTerm outlasts its
# limit by the 2 s its SIGTERM grants (it ignores SIGTERM), while TestFlood,
# after it in the report, prints 16 MiB: more than the parent holds of a
# waiting child, so it waits in its write for about five seconds, longer
# than the limit, and must still pass with all its output. The limit is
# counted only while the parent reads a child; the flood's own printing
# takes a fraction of a second of it.
#
#   held_timeout.sh EXECUTABLE
set -uo pipefail
executable=$1
source "$(dirname "$0")/backlog_case.sh"

ORVANE_FLOOD_MIB=16 "$executable" -test.isolate -test.procs=2 \
  -test.testtimeout=3s -test.run='^(TestHangIgnoringTerm|TestFlood)$' \
  -test.v >"$work/out" 2>"$work/err"
status=$?
((status == 1)) || fail "exit status $status, want 1"
grep -q '^--- FAIL: TestHangIgnoringTerm ' "$work/out" ||
  fail "TestHangIgnoringTerm did not fail"
kills=$(grep -c 'process killed after 3s (-test.testtimeout)$' "$work/out")
((kills == 1)) || fail "$kills tests killed for their time, want 1 (TestHangIgnoringTerm)"
check_flood "$work/out" $((16 * 16384)) || fail "TestFlood's output is not whole"
seconds=$(reported_seconds "$work/out" TestFlood)
((seconds >= 3)) ||
  fail "TestFlood took ${seconds}s, under the limit: it was not held back past it"
[[ $(tail -n 1 "$work/out") == FAIL ]] || fail "the last line is not FAIL"
if ((failed)); then
  grep -v '^flood ' "$work/out"
  cat "$work/err"
fi
exit $failed
