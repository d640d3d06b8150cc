#!/usr/bin/env bash
# The cases of the in-flight suite (inflight_test.cpp) that need more than
# a golden text: runs repeated, in process and isolated, whose every report
# is read for where it filed each entry.
#
#   inflight_cases.sh EXECUTABLE CASE
#
# Each case says what it found wrong on standard output and exits 1 then.
set -uo pipefail

exe=$1
case_name=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
problem() { echo "$case_name: $*"; failed=1; }

# The routines whose entries say "from <name>", and the test's entries read
# back from each report as lines "<name it is filed under>|<its message>".
owners_text() {
  awk '/^ *--- [A-Z]+: / { name = $3 }
       /^ *[^ -][^:]*:[0-9]+: from / { sub(/^ *[^:]*:[0-9]+: /, ""); print name "|" $0 }' "$1"
}
# A verbose report's: each entry, indented by its routine's depth, goes to
# the routine of that depth whose "=== RUN" or "=== CONT" line came last.
owners_verbose() {
  awk '/^=== (RUN|CONT) / { n = split($3, parts, "/"); names[n] = $3 }
       /^ *[^ =-][^:]*:[0-9]+: from / {
         match($0, /^ */); depth = RLENGTH / 4
         sub(/^ *[^:]*:[0-9]+: /, ""); print names[depth] "|" $0 }' "$1"
}
owners_annotations() {
  sed -nE 's/^::error [^:]*title=([^:]*)::(from .*)$/\1|\2/p' "$1" |
    sed 's/%2F/\//g'
}
owners_junit() {
  local name
  for name in $(xmllint --xpath '//testcase/@name' "$1" 2>/dev/null |
                sed -E 's/ name="([^"]*)"/\1\n/g'); do
    xmllint --xpath "string(//testcase[@name='$name'])" "$1" 2>/dev/null |
      sed -nE "s|^ *[^:]*:[0-9]+: (from .*)$|$name\|\1|p"
  done
}
# The last words give an entry's call site in its message, as the text
# report does.
owners_json() {
  jq -r 'select(.action == "log") | .message |= sub("^[^:]*:[0-9]+: "; "") |
         select(.message | startswith("from ")) | "\(.test)|\(.message)"' "$1"
}
# Every entry is filed under the routine it names, and each of `names` has
# at least one.
check_owners() {
  local report=$1 file=$2 name
  shift 2
  awk -F'|' -v report="$report" '$2 != "from " $1 {
      print report ": \"" $2 "\" filed under " $1; bad = 1 }
    END { exit bad }' "$file" || failed=1
  for name in "$@"; do
    grep -q "^$name|from $name\$" "$file" ||
      problem "$report: nothing filed under $name"
  done
}

# Each routine's block of a report, a line "<name>|<its entries>", the
# entries without their call sites and joined by ";", a crash's reason
# written REASON: a text report's entries follow their routine's FAIL line,
# a verbose report's come after its RUN or CONT line (one block for each
# FAIL line; with blocks_in_turn, before that line, for routines of one
# name), a JSON report's between its start or cont and its end.
blocks_text() {
  awk '/^ *--- FAIL: / { if (n++) print name "|" b; name = $3; b = "" }
       /^ *[^ =-][^:]*:[0-9]+: / { sub(/^ *[^:]*:[0-9]+: /, "")
                                   b = b (b == "" ? "" : ";") $0 }
       END { if (n) print name "|" b }' "$1" | normalise_reason
}
blocks_verbose() {
  awk '/^=== (RUN|CONT) / { name = $3; if (!(name in b)) b[name] = "" }
       /^ *[^ =-][^:]*:[0-9]+: / { sub(/^ *[^:]*:[0-9]+: /, "")
                                   b[name] = b[name] (b[name] == "" ? "" : ";") $0 }
       /^ *--- FAIL: / { failed[$3] = 1 }
       END { for (name in failed) print name "|" b[name] }' "$1" |
    normalise_reason
}
blocks_in_turn() {
  awk '/^=== (RUN|CONT) / { b = "" }
       /^ *[^ =-][^:]*:[0-9]+: / { sub(/^ *[^:]*:[0-9]+: /, "")
                                   b = b (b == "" ? "" : ";") $0 }
       /^ *--- FAIL: / { print $3 "|" b; b = "" }' "$1" | normalise_reason
}
blocks_json() {
  jq -r 'select(.test) | "\(.action)|\(.test)|\(.message // "")"' "$1" |
    awk -F'|' '$1 == "start" || $1 == "cont" { b = "" }
      $1 == "log" { m = $3; sub(/^[^:]*:[0-9]+: /, "", m)
                    b = b (b == "" ? "" : ";") m }
      $1 == "end" { print $2 "|" b; b = "" }' | normalise_reason
}
# The annotations, a line "<title>|<message>" each.
annotations() {
  sed -nE 's/^::error [^:]*title=([^:]*)::(.*)$/\1|\2/p' "$1" |
    sed 's/%2F/\//g' | normalise_reason
}
# Runs the suite with the arguments given, in MODE (in-process or isolated)
# with report KIND (text, verbose or json), with a rendezvous directory of
# its own, its streams to $work/out.MODE and $work/err.MODE; returns its
# status.
run_once() {
  local mode=$1 kind=$2 dir
  shift 2
  local args=("$@")
  [[ $mode == isolated ]] && args+=(-test.isolate)
  [[ $kind == verbose ]] && args+=(-test.v)
  [[ $kind == json ]] && args+=(-test.v=json)
  dir=$(mktemp -d "$work/dir.XXXXXX")
  ORVANE_INFLIGHT_DIR=$dir "$exe" "${args[@]}" >"$work/out.$mode" \
    2>"$work/err.$mode"
}
normalise_reason() {
  sed -E 's/(fatal signal|process ended: signal) SIGSEGV \(invalid memory access\)/REASON/g'
}

case $case_name in
  own-logs)
    # Parallel tests and parallel subtests log at the same time, and a parent
    # while its subtests wait; 20 runs of each mode, since which entry comes
    # when depends on the threads, half of them with the text report and the
    # annotations, half with the JSON report, all with the JUnit file.
    names=(TestOwnLogA TestOwnLogB TestOwnLogParent TestOwnLogParent/x
           TestOwnLogParent/y)
    for mode in in-process isolated; do
      flags=(-test.run='^TestOwnLog')
      [[ $mode == isolated ]] && flags+=(-test.isolate -test.procs=4)
      for run in $(seq 20); do
        if ((run % 2)); then
          "$exe" "${flags[@]}" -test.junit="$work/report.xml" \
            -test.annotate=github >"$work/out" 2>"$work/err"
          owners_text "$work/out" >"$work/text"
          owners_annotations "$work/err" >"$work/annotations"
          reports=(text annotations junit)
        else
          "$exe" "${flags[@]}" -test.junit="$work/report.xml" -test.v=json \
            >"$work/out" 2>/dev/null
          owners_json "$work/out" >"$work/json"
          reports=(json junit)
        fi
        owners_junit "$work/report.xml" >"$work/junit"
        for report in "${reports[@]}"; do
          check_owners "$mode run $run: $report" "$work/$report" "${names[@]}"
        done
        ((failed)) && break 2
      done
    done ;;
  abrupt-ends | abrupt-ends-isolated)
    # The run ends while two parallel tests, and two parallel subtests of one
    # of them, are in flight: by a crash, exit, -test.timeout or SIGTERM,
    # each 6 times, with the text, verbose or JSON report, the annotations
    # and the JUnit file. Every report fails every one of them, with its log
    # so far. Isolated, a crash or exit ends only TestInFlight's child,
    # whose routines fail for how it ended, and the run is then stopped by
    # SIGTERM, which fails TestInFlightSibling; the child's end goes to the
    # routine whose thread ended it, TestInFlight/ender, as in process.
    names=(TestInFlight TestInFlight/ender TestInFlight/sleeper
           TestInFlightSibling)
    leaves=(TestInFlight/ender TestInFlight/sleeper TestInFlightSibling)
    ends=(segv exit timeout sigterm)
    kinds=(text verbose json)
    isolated=
    [[ $case_name == abrupt-ends-isolated ]] && isolated=1
    for run in $(seq 24); do
      end=${ends[(run - 1) % 4]}
      stdout=${kinds[(run - 1) / 4 % 3]}
      dir=$work/dir.$run
      mkdir "$dir"
      # Room for all four at once however many processors the run has.
      args=(-test.run='^TestInFlight' -test.junit="$work/report.xml"
            -test.annotate=github -test.parallel=4)
      [[ $stdout == verbose ]] && args+=(-test.v)
      [[ $stdout == json ]] && args+=(-test.v=json)
      [[ $isolated ]] && args+=(-test.isolate -test.procs=4)
      # Each routine's reason, as a pattern of its JUnit failure's message;
      # none for one that only fails.
      declare -A reasons=()
      limit=3s
      [[ $isolated ]] && limit=5s
      case $end in
        segv) status=2 reason='^fatal signal SIGSEGV' ;;
        exit) status=1 reason='^the process exited' ;;
        timeout) status=2 reason="^tests timed out after $limit\$"
          args+=(-test.timeout=$limit) ;;
        sigterm) status=143 reason='^signal SIGTERM' ;;
      esac
      for name in "${names[@]}"; do reasons[$name]=$reason; done
      if [[ $isolated && ($end == segv || $end == exit) ]]; then
        status=143
        reasons[TestInFlight/ender]='process ended: signal SIGSEGV'
        [[ $end == exit ]] &&
          reasons[TestInFlight/ender]='process ended: exit status 3 before'
        reasons[TestInFlight/sleeper]=
        reasons[TestInFlightSibling]='^signal SIGTERM'
      fi
      [[ $isolated ]] && reasons[TestInFlight]=
      # Nothing of the run before may be read for this one's.
      rm -f "$work/out" "$work/err" "$work/report.xml"
      : >"$work/out"
      ORVANE_INFLIGHT_DIR=$dir ORVANE_INFLIGHT_PARTIES=3 \
        ORVANE_INFLIGHT_END=$end ORVANE_INFLIGHT_DRAINED=$isolated \
        "$exe" "${args[@]}" >"$work/out" 2>"$work/err" &
      pid=$!
      if [[ $end == sigterm ]]; then
        for _ in $(seq 300); do
          (($(ls "$dir" | wc -l) == 4)) && break
          sleep 0.1
        done
        kill -TERM "$pid"
      elif [[ $isolated && $end != timeout ]]; then
        # Once TestInFlight's child has died and the report has its end.
        for _ in $(seq 300); do
          grep -qE '^--- FAIL: TestInFlight \(|"action":"end","test":"TestInFlight",' \
            "$work/out" && break
          sleep 0.1
        done
        kill -TERM "$pid"
      fi
      wait "$pid"
      got=$?
      at="run $run ($end, $stdout)"
      ((got == status)) || problem "$at: exit status $got, want $status"
      for name in "${names[@]}"; do
        testcase="//testcase[@name='$name']"
        failure=$(xmllint --xpath "string($testcase/failure/@message)" \
                    "$work/report.xml" 2>/dev/null)
        if [[ ${reasons[$name]} ]]; then
          [[ $failure =~ ${reasons[$name]} ]] ||
            problem "$at: junit: $name has no failure for the reason"
        else
          xmllint --xpath "boolean($testcase/failure)" "$work/report.xml" \
              2>/dev/null | grep -q true ||
            problem "$at: junit: $name has no failure"
        fi
        xmllint --xpath "string($testcase/failure)" "$work/report.xml" \
            2>/dev/null | grep -q ": from $name\$" ||
          problem "$at: junit: $name has no log"
      done
      owners_annotations "$work/err" >"$work/annotations"
      check_owners "$at: annotations" "$work/annotations" "${names[@]}"
      case $stdout in
        text | verbose)
          if [[ $stdout == text ]]; then
            owners_text "$work/out" >"$work/text"
          else
            owners_verbose "$work/out" >"$work/text"
          fi
          check_owners "$at: $stdout" "$work/text" "${names[@]}"
          for name in "${names[@]}"; do
            grep -qE "^ *--- FAIL: $name \(" "$work/out" ||
              problem "$at: $stdout: no FAIL line for $name"
          done
          [[ $(tail -n 1 "$work/out") == FAIL ]] ||
            problem "$at: $stdout: no verdict" ;;
        json)
          jq -s -e -L "$here/../json" 'include "events"; map(valid) | well_ordered' \
            "$work/out" >/dev/null 2>"$work/jq.err" ||
            problem "$at: json: $(head -c 300 "$work/jq.err")"
          for name in "${names[@]}"; do
            jq -e --arg name "$name" -s 'any(.[]; .action == "log" and
                .test == $name and (.message | endswith("from " + $name)))
              and any(.[]; .action == "end" and .test == $name and
                .outcome == "fail")' "$work/out" >/dev/null ||
              problem "$at: json: $name lacks its log or its failing end"
          done
          if [[ $isolated ]]; then
            for name in "${leaves[@]}"; do
              [[ ${reasons[$name]} ]] || continue
              jq -e --arg name "$name" --arg reason "${reasons[$name]}" -s \
                  'any(.[]; .action == "log" and .test == $name and
                     (.message | test($reason)))' "$work/out" >/dev/null ||
                problem "$at: json: $name lacks the reason"
            done
          fi
          jq -e -s '.[-1].action == "verdict" and .[-1].outcome == "fail"' \
            "$work/out" >/dev/null || problem "$at: json: no failing verdict" ;;
      esac
      if [[ $end == timeout ]]; then
        for name in TestInFlight TestInFlightSibling; do
          grep -qE "^testing: $name was running for " "$work/err" ||
            problem "$at: the timeout does not name $name"
        done
      fi
      ((failed)) && break
    done ;;
  rounds)
    # The second round of TestRounds (-test.count=2) crashes while the first
    # is in flight, both of one name; 20 runs of each mode, with the text,
    # verbose and JSON reports in turn. Each round's block holds its own
    # entry, and the crash's reason goes to the second round; the text
    # reports of a run that ends in process give it on standard error only.
    kinds=(text verbose json)
    for mode in in-process isolated; do
      for run in $(seq 20); do
        kind=${kinds[$(((run - 1) % 3))]}
        run_once "$mode" "$kind" -test.run='^TestRounds$' -test.count=2 \
          -test.parallel=4
        got=$?
        mv "$work/out.$mode" "$work/out"
        mv "$work/err.$mode" "$work/err"
        at="$mode run $run ($kind)"
        want=2
        [[ $mode == isolated ]] && want=1
        ((got == want)) || problem "$at: exit status $got, want $want"
        second='TestRounds|from round 2;REASON'
        [[ $mode == in-process && $kind != json ]] &&
          second='TestRounds|from round 2'
        blocks=blocks_$kind
        [[ $kind == verbose ]] && blocks=blocks_in_turn
        $blocks "$work/out" | sort >"$work/blocks"
        printf '%s\n' 'TestRounds|from round 1' "$second" |
          diff - "$work/blocks" >"$work/diff" ||
          problem "$at: the rounds' blocks differ (- wanted, + got):
$(cat "$work/diff")"
        grep -qx 'testing: fatal signal SIGSEGV (invalid memory access) in TestRounds' \
          "$work/err" || problem "$at: no crash line on standard error"
        # Both rounds paused, so each comes back with its CONT line.
        if [[ $kind == verbose ]] &&
           (($(grep -c '^=== CONT  TestRounds$' "$work/out") != 2)); then
          problem "$at: the rounds do not continue once each"
        fi
        ((failed)) && break 2
      done
    done ;;
  crash-beside)
    # TestCrashBeside/crasher crashes while TestCrashBeside/bystander is in
    # flight: each of 20 runs, with the text, verbose or JSON report in
    # turn and the annotations, runs in process and isolated, and the two
    # reports must agree. The isolated text reports give the reason as the
    # crasher's last entry, where a run ending in process gives it on
    # standard error; the rest is the same, the crash line included.
    kinds=(text verbose json)
    for run in $(seq 20); do
      kind=${kinds[$(((run - 1) % 3))]}
      for mode in in-process isolated; do
        run_once "$mode" "$kind" -test.run='^TestCrashBeside$' \
          -test.parallel=4 -test.annotate=github
        blocks_$kind "$work/out.$mode" | sort >"$work/blocks.$mode"
        annotations "$work/err.$mode" | sort >"$work/annotations.$mode"
        grep -v '^::' "$work/err.$mode" >"$work/stderr.$mode"
      done
      at="run $run ($kind)"
      if [[ $kind != json ]]; then
        sed -i 's/^\(TestCrashBeside\/crasher|.*\)$/\1;REASON/' \
          "$work/blocks.in-process"
      fi
      for part in blocks annotations stderr; do
        diff "$work/$part.in-process" "$work/$part.isolated" >"$work/diff" ||
          problem "$at: the $part differ (- in process, + isolated):
$(cat "$work/diff")"
      done
      grep -qx 'TestCrashBeside/bystander|waiting' "$work/blocks.isolated" ||
        problem "$at: the bystander's block is not its entry alone"
      ((failed)) && break
    done ;;
  failed-subtest)
    # TestFailsThenEnds/fails fails and ends, then TestFailsThenEnds/ender
    # ends the run: by a crash, exit, -test.timeout or SIGTERM, in process
    # and isolated, with the text, verbose or JSON report, the annotations
    # and the JUnit file.
    # Every routine that failed has its FAIL line, its entry under it, and
    # its annotation, the one that ended before the end too; and so has
    # each of TestFailsThenEndsParallel, whose subtests' events wait for
    # the parallel test's end.
    run=0
    for mode in in-process isolated; do
      for end in segv exit timeout sigterm; do
        tests=(TestFailsThenEnds TestFailsThenEndsParallel)
        for kind in text verbose json; do
          for test in "${tests[@]}"; do
            names=("$test/fails" "$test/ender")
            ((++run))
            dir=$work/dir.$run
            mkdir "$dir"
            args=(-test.run="^$test\$" -test.annotate=github
                  -test.junit="$work/report.xml")
            [[ $mode == isolated ]] && args+=(-test.isolate)
            [[ $kind == verbose ]] && args+=(-test.v)
            [[ $kind == json ]] && args+=(-test.v=json)
            [[ $end == timeout ]] && args+=(-test.timeout=2s)
            drained=
            [[ $mode == isolated ]] && drained=1
            rm -f "$work/report.xml"
            ORVANE_INFLIGHT_DIR=$dir ORVANE_INFLIGHT_END=$end \
              ORVANE_INFLIGHT_DRAINED=$drained \
              "$exe" "${args[@]}" >"$work/out" 2>"$work/err" &
            pid=$!
            if [[ $end == sigterm ]]; then
              for _ in $(seq 300); do
                [[ -e $dir/ender ]] && break
                sleep 0.1
              done
              kill -TERM "$pid"
            fi
            wait "$pid"
            at="run $run ($test, $mode, $end, $kind)"
            owners_$kind "$work/out" >"$work/text"
            check_owners "$at: $kind" "$work/text" "${names[@]}"
            owners_annotations "$work/err" >"$work/annotations"
            check_owners "$at: annotations" "$work/annotations" "${names[@]}"
            owners_junit "$work/report.xml" >"$work/junit"
            check_owners "$at: junit" "$work/junit" "${names[@]}"
            for name in "$test" "${names[@]}"; do
              if [[ $kind == json ]]; then
                jq -e --arg name "$name" -s 'any(.[]; .action == "end" and
                    .test == $name and .outcome == "fail")' "$work/out" \
                    >/dev/null ||
                  problem "$at: json: no failing end for $name"
              else
                grep -qE "^ *--- FAIL: $name \(" "$work/out" ||
                  problem "$at: $kind: no FAIL line for $name"
              fi
              xmllint --xpath "boolean(//testcase[@name='$name']/failure)" \
                  "$work/report.xml" 2>/dev/null | grep -q true ||
                problem "$at: junit: no failure for $name"
            done
            ((failed)) && break 4
          done
        done
      done
    done ;;
  runner-files)
    # Given relative, the runner's files stay where the run started, though
    # the test moved: the premature-exit marker is gone after a pass, the
    # JUnit file and the shard acknowledgment are in the starting directory.
    mkdir "$work/start"
    (cd "$work/start" &&
     TEST_PREMATURE_EXIT_FILE=marker XML_OUTPUT_FILE=report.xml \
     TEST_SHARD_STATUS_FILE=shard TEST_TOTAL_SHARDS=1 TEST_SHARD_INDEX=0 \
     "$exe" -test.run='^TestMovesIntoTempDir$' >"$work/out" 2>&1) ||
      problem "the run failed: $(cat "$work/out")"
    [[ ! -e $work/start/marker ]] || problem "the premature-exit marker stayed"
    [[ -f $work/start/shard ]] || problem "no shard acknowledgment"
    grep -q '<testcase name="TestMovesIntoTempDir"' "$work/start/report.xml" ||
      problem "the JUnit file lacks the test" ;;
  *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
exit $failed
