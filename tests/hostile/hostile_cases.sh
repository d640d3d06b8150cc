#!/usr/bin/env bash
# Process cases of the hostile suite that need more than a run and a golden
# text.
#
#   hostile_cases.sh EXECUTABLE CASE
#
# Each case says what it found wrong on standard output and exits 1 then.
set -uo pipefail

exe=$1
case_name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
problem() { echo "$case_name: $*"; failed=1; }

case $case_name in
  ctest-runner)
    # What the CTest registration runs each test through: a run that ends
    # with status 0 but without its verdict line fails too.
    while read -r test expected; do
      "$CMAKE" -P "$RUNNER" "$exe" -test.v -test.run "^$test\$" \
        >"$work/out" 2>&1
      status=$?
      if [[ $expected == pass && $status != 0 ]]; then
        problem "$test failed through the runner: $(tail -n 3 "$work/out")"
      elif [[ $expected == fail && $status == 0 ]]; then
        problem "$test passed through the runner"
      fi
    done <<'TABLE'
TestPass pass
TestError fail
TestErrorThenExit fail
TestUnderscoreExit fail
TestExecs fail
TestSegfault fail
TABLE
    "$CMAKE" -P "$RUNNER" "$exe" -test.run '^TestUnderscoreExit$' >"$work/out" 2>&1
    grep -q "without PASS as the last line" "$work/out" ||
      problem "the runner does not say why: $(cat "$work/out")"
    ;;

  parallel-exit)
    # Two parallel tests in flight, one calls exit: both are named, in
    # either order, and only the one that called it gets the entry.
    "$exe" -test.run '^TestParallel' >"$work/out" 2>"$work/err"
    status=$?
    [[ $status == 1 ]] || problem "status $status, not 1"
    for test in TestParallelWaits TestParallelExits; do
      [[ $(grep -c -- "^--- FAIL: $test " "$work/out") == 1 ]] ||
        problem "$test is not named once: $(cat "$work/out")"
    done
    grep -A1 -- '^--- FAIL: TestParallelExits ' "$work/out" |
      grep -q 'exit called during the test; the run ends here' ||
      problem "the entry is not under TestParallelExits: $(cat "$work/out")"
    [[ $(grep -c 'exit called during the test' "$work/out") == 1 ]] ||
      problem "the entry is not there once: $(cat "$work/out")"
    [[ $(tail -n 1 "$work/out") == FAIL ]] ||
      problem "the verdict is not last: $(cat "$work/out")"
    grep -qx 'testing: exit called in TestParallelExits' "$work/err" ||
      problem "stderr: $(cat "$work/err")"
    ;;

  nonblocking-slow-reader)
    # The test makes the shared pipe non-blocking; the reader starts late, so
    # the report meets a full pipe many times over and must wait for room.
    "$exe" -test.v -test.run='^TestNonblockingStdout$|^TestLogsMany$' \
      2>"$work/err" | (sleep 1; cat >"$work/out")
    status=${PIPESTATUS[0]}
    [[ $status == 0 ]] || problem "status $status, not 0"
    entries=$(grep -c '^    hostile_test.cpp:[0-9]*: entry [0-9]*$' "$work/out")
    [[ $entries == 2000 ]] || problem "$entries of 2000 log entries arrived"
    [[ $(tail -n 1 "$work/out") == PASS ]] ||
      problem "the verdict is not last: $(tail -n 3 "$work/out")"
    ;;

  *) echo "unknown case: $case_name" >&2; exit 2 ;;
esac
exit $failed
