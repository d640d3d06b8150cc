#!/usr/bin/env bash
# With -test.procs=2, TestFlood prints 64 MiB while TestSleep, before it in
# the report, sleeps three seconds. The report must hold every line of the
# flood once and in order after TestSleep's result, and the parent must not
# have held the flood meanwhile: it stops reading a waiting child at a few
# MiB, so the child waits in its write (TestFlood takes about as long as
# the sleep) and the run's peak resident memory grows by far less than was
# printed over the same run printing 1 MiB. The peak is what wait4 reports
# (harness-peak-rss): the largest of the parent's and any descendant's, none
# of which holds the flood either. Without the bound the parent holds all
# 64 MiB and more in copies; the margin allowed is half of it.
#
#   held_output.sh EXECUTABLE PEAK-RSS
set -uo pipefail
executable=$1
peak_rss=$2
source "$(dirname "$0")/backlog_case.sh"
# AddressSanitizer keeps freed memory out of use for a while, up to 256 MiB
# of it, which would count everything the parent ever read; reuse it at
# once here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0"

run() {
  ORVANE_FLOOD_MIB=$1 "$peak_rss" "$work/peak.$1" "$executable" \
    -test.isolate -test.procs=2 -test.run='^(TestSleep|TestFlood)$' -test.v \
    >"$work/out.$1" 2>"$work/err.$1"
  local status=$?
  ((status == 0)) || fail "printing $1 MiB: exit status $status: $(cat "$work/err.$1")"
  [[ $(head -n 3 "$work/out.$1") =~ ^'=== RUN   TestSleep'$'\n''--- PASS: TestSleep '.*$'\n''=== RUN   TestFlood'$ ]] ||
    fail "printing $1 MiB: the report does not start with TestSleep's result: $(head -n 3 "$work/out.$1")"
  [[ $(tail -n 1 "$work/out.$1") == PASS ]] || fail "printing $1 MiB: the last line is not PASS"
  check_flood "$work/out.$1" $(($1 * 16384)) || fail "printing $1 MiB: the flood is not whole"
}

run 1
run 64
small=$(cat "$work/peak.1")
large=$(cat "$work/peak.64")
echo "peak resident memory: ${small} KiB printing 1 MiB, ${large} KiB printing 64 MiB"
((large - small < 32 * 1024)) ||
  fail "printing 64 MiB more took $(((large - small) / 1024)) MiB more: the parent held the flood"
seconds=$(reported_seconds "$work/out.64" TestFlood)
((seconds >= 1)) ||
  fail "TestFlood took ${seconds}s: it did not wait for its turn in its write"
exit $failed
