#!/usr/bin/env bash
# The cases of the escape suite (escape_test.cpp): isolated runs whose
# tests start processes that escape, or stop their fork server, and what is
# left of them once the run is over.
#
#   escape_cases.sh EXECUTABLE CASE
#
# Each case says what it found wrong on standard output and exits 1 then.
# A process counts as the run's by a mark in its environment; what a case
# finds left it names, then kills.
set -uo pipefail

exe=$1
case_name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
problem() { echo "$case_name: $*"; failed=1; }

# The processes whose environment holds ORVANE_ESCAPE_MARK=$1.
marked() {
  grep -l -a -- "ORVANE_ESCAPE_MARK=$1" /proc/[0-9]*/environ 2>/dev/null |
    cut -d/ -f3
}
# Fails, naming them, when processes marked $1 are still there 2 s on.
none_left() {
  local mark=$1 at=$2 left
  for _ in $(seq 20); do
    left=$(marked "$mark")
    [[ -z $left ]] && return 0
    sleep 0.1
  done
  problem "$at: left $(ps -o pid=,args= -p "$(echo $left | tr ' ' ,)" |
                     tr -s ' ' | tr '\n' ';')"
  kill -KILL $left 2>/dev/null
}
wait_for_file() {
  for _ in $(seq 300); do [[ -e $1 ]] && return 0; sleep 0.1; done
  return 1
}

case $case_name in
  escapes)
    # Each way out of the test's process group, crossed with each way the
    # run ends: the test passes, -test.testtimeout, -test.failfast,
    # -test.timeout, SIGTERM to the parent, the parent crashes.
    for how in setsid daemon group; do
      for end in pass testtimeout failfast timeout sigterm crash; do
        dir=$work/$how-$end
        mkdir "$dir"
        mark=escape-$$-$how-$end
        args=(-test.isolate -test.procs=2 -test.run='^TestEscapes$')
        hang=1
        case $end in
          pass) status=0 hang= ;;
          testtimeout) status=1 args+=(-test.testtimeout=1s) ;;
          failfast) status=1
            args+=(-test.failfast -test.run='^(TestFailsOnceEscaped|TestEscapes)$') ;;
          timeout) status=2 args+=(-test.timeout=2s) ;;
          sigterm) status=143 ;;
          crash) status=2 ;;
        esac
        ORVANE_ESCAPE=$how ORVANE_ESCAPE_DIR=$dir ORVANE_ESCAPE_MARK=$mark \
          ORVANE_ESCAPE_HANG=$hang "$exe" "${args[@]}" \
          >"$work/out" 2>"$work/err" &
        pid=$!
        if [[ $end == sigterm || $end == crash ]]; then
          wait_for_file "$dir/escaped" || problem "$how, $end: never escaped"
          sleep 0.2
          kill -"$([[ $end == sigterm ]] && echo TERM || echo SEGV)" "$pid"
        fi
        wait "$pid"
        got=$?
        ((got == status)) ||
          problem "$how, $end: exit status $got, want $status: $(tail -n 3 "$work/out" "$work/err" | tr '\n' ' ')"
        [[ -e $dir/escaped ]] || problem "$how, $end: never escaped"
        none_left "$mark" "$how, $end"
      done
    done ;;
  parent-signals)
    # SIGTERM or SIGINT to an isolated run's parent reports as in process:
    # the test in flight fails after its log so far (verbose, so that the
    # entry shows once it reached the parent), the signal is named with it,
    # nothing of the run is left, and the parent ends by the signal.
    for signal in TERM INT; do
      dir=$work/$signal
      mkdir "$dir"
      mark=escape-$$-$signal
      # The wait below must not read the run before's report, which the new
      # run empties only once it has started.
      : >"$work/out"
      ORVANE_ESCAPE=setsid ORVANE_ESCAPE_DIR=$dir ORVANE_ESCAPE_MARK=$mark \
        ORVANE_ESCAPE_HANG=1 "$exe" -test.isolate -test.v -test.run='^TestEscapes$' \
        >"$work/out" 2>"$work/err" &
      pid=$!
      for _ in $(seq 300); do
        grep -q 'escaped: setsid' "$work/out" && break
        sleep 0.1
      done
      kill -"$signal" "$pid"
      wait "$pid"
      got=$?
      want=$((128 + $(kill -l "$signal")))
      ((got == want)) || problem "SIG$signal: exit status $got, want $want"
      grep -qE '^--- FAIL: TestEscapes \([0-9.]+s\)$' "$work/out" ||
        problem "SIG$signal: no FAIL line: $(cat "$work/out")"
      grep -qE '^    escape_test.cpp:[0-9]+: escaped: setsid$' "$work/out" ||
        problem "SIG$signal: no log under the FAIL line"
      [[ $(tail -n 1 "$work/out") == FAIL ]] || problem "SIG$signal: no verdict"
      grep -qxF "testing: signal SIG$signal in TestEscapes" "$work/err" ||
        problem "SIG$signal: standard error is [$(cat "$work/err")]"
      none_left "$mark" "SIG$signal"
    done ;;
  stopped-server)
    # A test stops the fork server that forked it: the run notices within
    # the bound it gives a server to answer, fails the run naming the test,
    # goes on with a new server, and leaves nothing behind.
    mark=escape-$$-stopped
    ORVANE_ESCAPE_MARK=$mark timeout 60 "$exe" -test.isolate -test.procs=1 \
      -test.v -test.run='^(TestStopsItsServer|TestAfterTheServerStopped)$' \
      >"$work/out" 2>"$work/err"
    got=$?
    ((got == 1)) || problem "exit status $got, want 1"
    grep -qE '^--- PASS: TestAfterTheServerStopped \(' "$work/out" ||
      problem "the next test did not run: $(tail -n 3 "$work/out")"
    grep -qxF "testing: test TestStopsItsServer: process ended: its fork server stopped answering (5s)" \
      "$work/err" || problem "standard error is [$(cat "$work/err")]"
    none_left "$mark" "stopped server" ;;
  faulty-server)
    # The first fork server hangs, or exits, with its first request before it
    # forks the test's process: the test fails for that reason, within the
    # bound a server has to answer, the next test runs on a new server, and
    # nothing is left behind.
    for fault in hang die; do
      dir=$work/$fault
      mkdir "$dir"
      mark=escape-$$-$fault-server
      case $fault in
        hang) reason='its fork server did not answer within 5s' ;;
        die) reason='its fork server ended before it started the process' ;;
      esac
      ORVANE_ESCAPE_SERVER=$fault ORVANE_ESCAPE_DIR=$dir \
        ORVANE_ESCAPE_MARK=$mark timeout 60 "$exe" -test.isolate \
        -test.procs=1 -test.v \
        -test.run='^(TestOnAFaultyServer|TestAfterTheFaultyServer)$' \
        >"$work/out" 2>"$work/err"
      got=$?
      ((got == 1)) || problem "$fault: exit status $got, want 1"
      [[ -e $dir/server ]] || problem "$fault: no server was faulty"
      grep -qE '^--- FAIL: TestOnAFaultyServer \(' "$work/out" &&
        grep -qE "^    escape_test\.cpp:[0-9]+: cannot start a process for it: $reason\$" \
          "$work/out" ||
        problem "$fault: the test did not fail for the reason: $(cat "$work/out")"
      grep -qE '^--- PASS: TestAfterTheFaultyServer \(' "$work/out" ||
        problem "$fault: the next test did not pass: $(tail -n 3 "$work/out")"
      none_left "$mark" "$fault server"
    done ;;
  *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
exit $failed
