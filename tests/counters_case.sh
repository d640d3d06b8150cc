#!/usr/bin/env bash
# -test.benchcounters on whatever machine runs the tests: where the hardware
# counters can be read, every result has the three counter columns (and the
# JSON result their members) and nothing is said on standard error; where
# they cannot (no PMU, as in many virtual machines, perf_event_paranoid, a
# seccomp filter), one warning says why, no result has them, and the run
# still passes.
#
#   counters_case.sh EXECUTABLE
set -uo pipefail
executable=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=(-test.run='^$' -test.bench='Bytes|Parallel$' -test.benchtime=200x
      -test.cpu=1,2 -test.benchcounters)
failed=0
problem() { echo "$*"; failed=1; }

"$executable" "${args[@]}" >"$work/text" 2>"$work/text.err" ||
  problem "text run failed with status $?"
"$executable" "${args[@]}" -test.v=json >"$work/json" 2>"$work/json.err" ||
  problem "JSON run failed with status $?"
sed -i '/^testing: warning: timings may be noisy: /d' "$work/text.err" \
  "$work/json.err"

results=$(grep -c '^Benchmark' "$work/text")
((results == 4)) || problem "expected 4 result lines, got $results"
with_counts=$(grep -cP '\tinstructions/op\t.* cycles/op\t.* branch-misses/op$' \
  "$work/text" | tr -d ' ' || true)
warning='^testing: warning: the hardware counters cannot be read \(.+\); instructions/op, cycles/op and branch-misses/op are left out$'
json_with_counts=$(jq -s '[.[] | select(.action == "result")
  | select(has("instructions_per_op") and has("cycles_per_op")
           and has("branch_misses_per_op"))] | length' "$work/json")

if [[ -s $work/text.err ]]; then
  echo "counters unavailable here: $(cat "$work/text.err")"
  [[ $(wc -l <"$work/text.err") -eq 1 ]] || problem "more than one line on stderr"
  grep -qE "$warning" "$work/text.err" || problem "unexpected stderr: $(cat "$work/text.err")"
  cmp -s "$work/text.err" "$work/json.err" || problem "the JSON run said something else"
  ((with_counts == 0)) || problem "counter columns without counters"
  ((json_with_counts == 0)) || problem "counter members without counters"
  grep -q 'instructions' "$work/text" && problem "counter column left in the text"
else
  echo "counters available here"
  ((with_counts == 4)) || problem "expected 4 lines with counters, got $with_counts"
  ((json_with_counts == 4)) || problem "expected 4 JSON results with counters, got $json_with_counts"
  [[ -s $work/json.err ]] && problem "JSON run said: $(cat "$work/json.err")"
fi
((failed == 0)) || { echo "--- text report"; cat "$work/text"; }
exit $failed
