#!/usr/bin/env bash
# Shows that an isolated run's children run at once: four tests that each
# sleep three seconds, with -test.procs=4, must end well before the twelve
# seconds they take one after another. The bound is loose (nine seconds, six
# more than the sleeps) so that a slow, loaded or sanitized build still
# passes; a run that does not overlap cannot.
#
#   overlap.sh EXECUTABLE
set -uo pipefail
executable=$1
start=$(date +%s%N)
output=$("$executable" -test.isolate -test.procs=4 -test.run='^TestSleep' -test.v 2>&1)
status=$?
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
failed=0
if ((status != 0)); then
  echo "exit status $status:"
  echo "$output"
  failed=1
fi
passes=$(grep -c '^--- PASS: TestSleep' <<<"$output")
if ((passes != 4)); then
  echo "expected 4 passing tests, saw $passes:"
  echo "$output"
  failed=1
fi
if ((elapsed_ms >= 9000)); then
  echo "four 3s tests with -test.procs=4 took ${elapsed_ms}ms: they did not overlap"
  failed=1
fi
exit $failed
