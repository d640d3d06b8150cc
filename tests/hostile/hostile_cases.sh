#!/usr/bin/env bash
# Process cases of the hostile suite that need more than a run and a golden
# text: a signal from outside, a reader that is slow or never reads, runs
# repeated to catch a race.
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
expect_status() { [[ $1 == "$2" ]] || problem "exit status $1, expected $2"; }
last_line_is() {
  [[ $(tail -n 1 "$1") == "$2" ]] ||
    problem "last line of $1 is '$(tail -n 1 "$1")', expected '$2'"
}
contains() { grep -qxF -- "$2" "$1" || problem "$1 lacks the line '$2'"; }
# Waits up to 10 s for `file` to hold a line matching `pattern`.
wait_for() {
  for _ in $(seq 100); do grep -q -- "$2" "$1" && return 0; sleep 0.1; done
  problem "never saw '$2' in $1"
  return 1
}

# SIGTERM or SIGINT while a test hangs: its pending output, its FAIL line and
# the verdict are written, the signal is named, and the process ends by the
# signal (status 128 + its number as the shell sees it).
signal_case() {
  local signal=$1 number=$2
  "$exe" -test.v -test.run='^TestPrintsThenHangs$' >"$work/out" 2>"$work/err" &
  local pid=$!
  wait_for "$work/out" '^=== RUN   TestPrintsThenHangs$'
  sleep 0.2
  kill -"$signal" "$pid"
  wait "$pid"
  expect_status $? $((128 + number))
  contains "$work/out" "written raw"
  contains "$work/out" "printed, not flushed"
  grep -qE '^--- FAIL: TestPrintsThenHangs \([0-9.]+s\)$' "$work/out" ||
    problem "no FAIL line for the test"
  last_line_is "$work/out" FAIL
  contains "$work/err" "testing: signal SIG$signal in TestPrintsThenHangs"
}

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

  sigterm) signal_case TERM 15 ;;
  sigint) signal_case INT 2 ;;

  sigterm-json)
    "$exe" -test.v=json -test.run='^TestPrintsThenHangs$' >"$work/out" 2>"$work/err" &
    pid=$!
    wait_for "$work/out" '"action":"start"'
    sleep 0.2
    kill -TERM "$pid"
    wait "$pid"
    expect_status $? 143
    jq -r 'select(.action == "output") | .output' "$work/out" >"$work/printed" ||
      problem "standard output is not JSON lines"
    contains "$work/printed" "written raw"
    contains "$work/printed" "printed, not flushed"
    ;;

  flood-crash-json | flood-timeout-json | flood-exit-json)
    # Every line printed before a crash, the timeout or exit becomes an
    # output event exactly once, in order, though the end finds lines in
    # stdio's buffer, a full capture pipe and the report's queue at once.
    status=2
    case $case_name in
      flood-crash-json) args=(-test.run='^TestFloodsThenCrashes$') ;;
      flood-timeout-json)
        # Room for a sanitizer on a loaded machine to print it all first.
        args=(-test.run='^TestFloodsThenHangs$' -test.timeout=10s) ;;
      flood-exit-json) args=(-test.run='^TestFloodsThenExits$') status=1 ;;
    esac
    for run in 1 2 3; do
      "$exe" -test.v=json "${args[@]}" >"$work/out" 2>"$work/err"
      expect_status $? "$status"
      jq -r 'select(.action == "output") | .output' "$work/out" |
        sed -n 's/^line //p' >"$work/numbers" ||
        problem "run $run: standard output is not JSON lines"
      awk 'NR != $1 { print "line " NR " is " $1; bad = 1; exit }
           END { if (!bad && NR != 200000) { print NR " lines"; bad = 1 }
                 exit bad }' "$work/numbers" >"$work/bad" ||
        problem "run $run: $(cat "$work/bad")"
    done
    ;;

  paused-reader-json)
    # The reader of the report stops reading for a while, as a busy CI
    # runner's may, while a test's thread floods standard output; then the
    # run ends by SIGTERM, by exit, or passes. Once the reader reads again,
    # every line comes once, in order, in valid JSON, and the run's own
    # events come last. (How many lines the test's thread got to print
    # before the end depends on the machine.)
    mkfifo "$work/fifo"
    for run in sigterm exit pass; do
      case $run in
        sigterm) test=TestThreadFloodsThenHangs status=143 last='"verdict"' ;;
        exit) test=TestThreadFloodsThenExits status=1 last='"verdict"' ;;
        pass) test=TestPrintsALotAndPasses status=0 last='"verdict"' ;;
      esac
      "$exe" -test.v=json -test.run="^$test\$" >"$work/fifo" 2>"$work/err" &
      pid=$!
      exec 3<"$work/fifo"
      sleep 0.5
      [[ $run == sigterm ]] && kill -TERM "$pid"
      sleep 1
      cat <&3 >"$work/out"
      exec 3<&-
      wait "$pid"
      expect_status $? "$status"
      jq -r 'select(.action == "output") | .output' "$work/out" |
        sed -n 's/^line \([0-9]*\) .*/\1/p' >"$work/numbers" ||
        problem "$run: standard output is not JSON lines"
      awk 'NR != $1 { print "line " NR " is " $1; bad = 1; exit }
           END { if (!bad && NR == 0) { print "no lines"; bad = 1 }
                 exit bad }' "$work/numbers" >"$work/bad" ||
        problem "$run: $(cat "$work/bad")"
      tail -n 1 "$work/out" | grep -q "\"action\":$last" ||
        problem "$run: the last event is not $last"
    done
    ;;

  timeout-json)
    # The test's output reaches the stream before the timeout ends the run.
    # The timeout leaves a slow start (a sanitizer's, a loaded machine) time
    # to print.
    for run in 1 2 3; do
      "$exe" -test.v=json -test.run='^TestPrintsThenHangs$' -test.timeout=1s \
        >"$work/out" 2>"$work/err"
      expect_status $? 2
      jq -r 'select(.action == "output") | .output' "$work/out" >"$work/printed" ||
        problem "run $run: standard output is not JSON lines"
      contains "$work/printed" "written raw"
      contains "$work/printed" "printed, not flushed"
    done
    ;;

  timeout-logging-verbose)
    # Every log entry made before the timeout is printed once, in order. On
    # a loaded machine a run may reach its deadline before the test has
    # logged anything; most runs must show entries, or the case shows
    # nothing.
    runs_with_entries=0
    for run in $(seq 10); do
      "$exe" -test.v -test.run='^TestLogsForever$' -test.timeout=100ms \
        >"$work/out" 2>"$work/err"
      expect_status $? 2
      sed -n 's/^    hostile_test.cpp:[0-9]*: entry //p' "$work/out" >"$work/numbers"
      [[ -s $work/numbers ]] && ((++runs_with_entries))
      awk 'NR != $1 { print "entry " NR " is " $1; bad = 1; exit } END { exit bad }' \
        "$work/numbers" >"$work/bad" || problem "run $run: $(cat "$work/bad")"
    done
    ((runs_with_entries >= 5)) ||
      problem "only $runs_with_entries of 10 runs logged an entry in time"
    ;;

  timeout-many-runs-verbose)
    # The RUN and PASS lines of a test repeated until the deadline strictly
    # alternate: none is lost or doubled; then the last words, a FAIL line
    # for the round in flight, if one is, and the verdict.
    for run in $(seq 20); do
      "$exe" -test.v -test.run='^TestPass$' -test.count=100000000 \
        -test.timeout=30ms >"$work/out" 2>"$work/err"
      expect_status $? 2
      awk '
        /^=== RUN   TestPass$/ { if (open || ended) { bad = NR; exit } open = 1; next }
        /^--- PASS: TestPass / { if (!open || ended) { bad = NR; exit } open = 0; next }
        /^--- FAIL: TestPass / { if (!open || ended) { bad = NR; exit } open = 0; ended = 1; next }
        /^FAIL$/ { if (verdict) { bad = NR; exit } ended = verdict = 1; next }
        { bad = NR; exit }
        END { if (bad) { print "line " bad; exit 1 } }' "$work/out" >"$work/bad" ||
        problem "run $run: out of step at $(cat "$work/bad")"
    done
    ;;

  timeout-stdout-never-read)
    # A reader that never reads: the test blocks in write(2) for good, and so
    # would any report line; the deadline still ends the run, at once.
    mkfifo "$work/pipe"
    exec 3<>"$work/pipe"
    start=$(date +%s%N)
    timeout 60 "$exe" -test.run='^TestFloodsStdout$' -test.timeout=1s \
      >"$work/pipe" 2>"$work/err"
    status=$?
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    exec 3>&-
    expect_status $status 2
    ((elapsed_ms < 10000)) || problem "the run took ${elapsed_ms}ms for a 1s timeout"
    contains "$work/err" "testing: tests timed out after 1s"
    ;;

  end-keeps-stdout-blocking)
    # The end writes without blocking past the deadline, but the open file
    # behind stdout is shared with whoever started the suite: after a crash
    # or a timeout it must be left blocking, as it was given.
    exec 3> >(cat >/dev/null)
    while read -r test timeout; do
      "$exe" -test.run="^$test\$" -test.timeout="$timeout" >&3 2>/dev/null
      flags=$(sed -n 's/^flags:[[:space:]]*//p' "/proc/$$/fdinfo/3")
      (((8#$flags & 8#4000) == 0)) ||
        problem "$test: stdout left non-blocking (flags $flags)"
    done <<'EOF_CASES'
TestSegfault 30s
TestPrintsThenHangs 300ms
EOF_CASES
    exec 3>&-
    ;;
  thread-stack-overflow)
    # Under a sanitizer the sanitizer reports the overflow itself.
    if [[ -n ${SANITIZER:-} ]]; then echo "skipped under $SANITIZER"; exit 0; fi
    "$exe" -test.run='^TestThreadStackOverflow$' >"$work/out" 2>"$work/err"
    expect_status $? 2
    grep -qE '^--- FAIL: TestThreadStackOverflow \([0-9.]+s\)$' "$work/out" ||
      problem "no FAIL line for the test"
    last_line_is "$work/out" FAIL
    contains "$work/err" \
      "testing: fatal signal SIGSEGV (invalid memory access) in TestThreadStackOverflow"
    ;;

  subtest-stack-overflow)
    if [[ -n ${SANITIZER:-} ]]; then echo "skipped under $SANITIZER"; exit 0; fi
    "$exe" -test.run='^TestSubtestStackOverflow$' >"$work/out" 2>"$work/err"
    expect_status $? 2
    grep -qE '^    --- FAIL: TestSubtestStackOverflow/deep \([0-9.]+s\)$' "$work/out" ||
      problem "no FAIL line for the subtest"
    last_line_is "$work/out" FAIL
    contains "$work/err" \
      "testing: fatal signal SIGSEGV (invalid memory access) in TestSubtestStackOverflow/deep"
    ;;

  two-suites-one-pipe)
    # Two runs write long output events to one pipe at once; no event may
    # tear another.
    { "$exe" -test.v=json -test.run='^TestPrintsLongLines$' 2>>"$work/err" &
      "$exe" -test.v=json -test.run='^TestPrintsLongLines$' 2>>"$work/err" &
      wait; } | cat >"$work/out"
    if ! jq -R 'fromjson' "$work/out" >/dev/null 2>"$work/jq.err"; then
      problem "a line is not JSON: $(head -c 300 "$work/jq.err")"
    fi
    printed=$(jq -j 'select(.action == "output") | .output' "$work/out" 2>/dev/null | wc -c)
    [[ $printed == $((2 * 200 * 20001)) ]] || problem "$printed bytes of output events"
    verdicts=$(grep -c '"action":"verdict"' "$work/out")
    [[ $verdicts == 2 ]] || problem "$verdicts verdicts"
    ;;

  *) echo "unknown case: $case_name" >&2; exit 2 ;;
esac
exit $failed
