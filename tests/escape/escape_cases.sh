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
# Fails, naming them, when processes marked $1 are still there $3 seconds
# on (2 when not given).
none_left() {
  local mark=$1 at=$2 left
  for _ in $(seq $((${3:-2} * 10))); do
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

# One run of the table of escapes: a test or benchmark started as `launch`
# says escapes as `how` says, and the run ends as `end` says; then nothing
# marked with this run's mark may be left. `launch` is "forked" (by a fork
# server), "anew" (a test whose arguments a fork server's request cannot
# hold, so its process is started anew) or "benchmark".
escape_row() {
  local launch=$1 how=$2 end=$3
  local dir=$work/$launch-$how-$end mark=escape-$$-$launch-$how-$end
  local args=(-test.isolate -test.procs=2) hang=1 status pid got bound=2
  mkdir "$dir"
  case $launch in
    forked) args+=(-test.run='^TestEscapes$') ;;
    anew) args+=(-test.run='^TestEscapes$'
                 -test.skip="$(head -c 70000 /dev/zero | tr '\0' x)") ;;
    benchmark) args+=(-test.run='^$' -test.bench='^BenchmarkEscapes$'
                      -test.benchtime=1x) ;;
  esac
  case $end in
    pass) status=0 hang= ;;
    testtimeout) status=1 args+=(-test.testtimeout=1s) ;;
    failfast) status=1
      args+=(-test.failfast -test.run='^(TestFailsOnceEscaped|TestEscapes)$') ;;
    timeout) status=2 args+=(-test.timeout=2s) ;;
    sigterm) status=143 ;;
    crash) status=2 ;;
    # Nothing of the parent runs: its fork servers learn of its end from the
    # kernel, so the bound is generous.
    sigkill) status=137 bound=10 ;;
  esac
  ORVANE_ESCAPE=$how ORVANE_ESCAPE_DIR=$dir ORVANE_ESCAPE_MARK=$mark \
    ORVANE_ESCAPE_HANG=$hang "$exe" "${args[@]}" \
    >"$work/out" 2>"$work/err" &
  pid=$!
  case $end in
    sigterm|crash|sigkill)
      wait_for_file "$dir/escaped" || problem "$launch, $how, $end: never escaped"
      sleep 0.2
      kill -"$(case $end in sigterm) echo TERM ;; crash) echo SEGV ;;
                            sigkill) echo KILL ;; esac)" "$pid" ;;
  esac
  wait "$pid" 2>/dev/null
  got=$?
  ((got == status)) ||
    problem "$launch, $how, $end: exit status $got, want $status: $(tail -n 3 "$work/out" "$work/err" | tr '\n' ' ')"
  [[ -e $dir/escaped ]] || problem "$launch, $how, $end: never escaped"
  none_left "$mark" "$launch, $how, $end" "$bound"
}

case $case_name in
  escapes)
    # Each way out of the test's process group, crossed with each way the
    # run ends: the test passes, -test.testtimeout, -test.failfast,
    # -test.timeout, SIGTERM to the parent, the parent crashes, the parent
    # is killed outright.
    for how in setsid daemon group; do
      for end in pass testtimeout failfast timeout sigterm crash sigkill; do
        escape_row forked "$how" "$end"
      done
    done ;;
  escapes-started-anew)
    # The same table for the processes not forked by a fork server: a test
    # whose arguments are too long for a request, and a benchmark, which the
    # harness does not time out and -test.failfast does not end.
    for how in setsid daemon group; do
      for end in pass testtimeout failfast timeout sigterm crash sigkill; do
        escape_row anew "$how" "$end"
      done
      for end in pass sigterm crash sigkill; do
        escape_row benchmark "$how" "$end"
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
    none_left "$mark" "stopped server"
    # The parent killed outright while the stopped server holds a test and
    # what it started: nothing is left of them either.
    for how in setsid daemon; do
      dir=$work/stopped-$how
      mkdir "$dir"
      mark=escape-$$-stopped-$how
      ORVANE_ESCAPE=$how ORVANE_ESCAPE_DIR=$dir ORVANE_ESCAPE_MARK=$mark \
        ORVANE_ESCAPE_HANG=1 "$exe" -test.isolate -test.procs=1 -test.v \
        -test.run='^TestStopsItsServer$' >"$work/out" 2>"$work/err" &
      pid=$!
      wait_for_file "$dir/escaped" || problem "$how, killed: never escaped"
      for _ in $(seq 300); do
        [[ $(marked "$mark" | xargs -r ps -o stat= -p | grep -c '^T') -gt 0 ]] &&
          break
        sleep 0.1
      done
      kill -KILL "$pid"
      wait "$pid" 2>/dev/null
      none_left "$mark" "stopped server, $how, parent killed" 10
    done ;;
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
