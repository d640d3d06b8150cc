#!/usr/bin/env bash
# -test.testtimeout bounds a test's whole run, subtests included: a test of
# five 400 ms subtests must be stopped by a one-second limit, although no
# two of its events are a second apart. Only slower runs than planned can
# happen under load, and those are stopped all the same.
#
#   test_timeout.sh EXECUTABLE
set -uo pipefail
executable=$1
output=$("$executable" -test.isolate -test.run='^TestSubtestsSleep$' \
  -test.testtimeout=1s 2>&1)
status=$?
failed=0
if ((status != 1)); then
  echo "exit status $status, expected 1"
  failed=1
fi
for line in '^--- FAIL: TestSubtestsSleep ' \
  'process killed after 1s \(-test.testtimeout\)$' '^FAIL$'; do
  grep -qE "$line" <<<"$output" || {
    echo "no line matching $line"
    failed=1
  }
done
((failed == 0)) || echo "$output"
exit $failed
