#!/usr/bin/env bash
# Runs one case of the JSON report (-test.v=json) and checks what the program
# wrote, event by event.
#
#   json_case.sh EXECUTABLE CASE-FILE [EXTRA-ARG...]
#
# Extra arguments go after the case's own, as for run_case.sh.
#
# The case file is read as ../case_file.sh describes; besides args, env and
# status, this runner reads:
#
#   # lines: any      (optional: log lines are not compared, for a suite
#                      whose source keeps changing)
#   # summary: FILTER (optional: a jq filter over the array of all events,
#                      whose output is compared instead of the events)
#   # noise: build    (optional: results keep their "build" member, which
#                      otherwise follows the preset's optimisation and goes)
#
# and the expected standard output is the events, normalised, as jq -c
# writes them, or the summary.
#
# Before anything is compared, standard output must be valid UTF-8 with no
# control byte but the line feed ending each line, every line must parse on
# its own as one JSON object (jq's fromjson), every event must have exactly
# the members of its action with the right types, and the stream must be in
# order (events.jq). Then the seconds, ns/op and processor name are
# normalised away, since they vary, and so are the warnings on standard error
# that timings may be noisy.
set -uo pipefail

command -v jq >/dev/null || { echo "jq is needed: apt-get install jq" >&2; exit 2; }

executable=$1
case_file=$2
shift 2
extra_args=("$@")
here=$(dirname "$0")
source "$here/../case_file.sh"

lines=$(setting lines)
summary=$(setting summary)

case_run >"$work/raw.out"
status=$?

failed=0
problem() { echo "$*"; failed=1; }

if ! iconv -f UTF-8 -t UTF-8 "$work/raw.out" >/dev/null 2>&1; then
  problem "standard output is not valid UTF-8"
fi
controls=$(LC_ALL=C tr -d '\n\040-\176\200-\377' <"$work/raw.out" | wc -c)
((controls == 0)) || problem "standard output holds $controls raw control bytes"
if [[ -s $work/raw.out && $(tail -c 1 "$work/raw.out" | od -An -c | tr -d ' ') != '\n' ]]; then
  problem "standard output does not end with a line feed"
fi

# One line at a time: fromjson fails on a line that is not exactly one JSON
# value, and the error names the line. The events are checked in a second
# jq, since jq 1.6's try also catches errors raised after it.
if ! jq -R -c '. as $line | try fromjson catch
      error("line \(input_line_number) is not JSON: \($line)")' \
    "$work/raw.out" >"$work/parsed" 2>"$work/jq.err"; then
  problem "$(cat "$work/jq.err")"
elif ! jq -c -L "$here" 'include "events"; valid' "$work/parsed" \
    >"$work/events" 2>"$work/jq.err"; then
  problem "$(cat "$work/jq.err")"
elif ! jq -s -c -L "$here" 'include "events"; well_ordered' "$work/events" \
    >/dev/null 2>"$work/jq.err"; then
  problem "$(cat "$work/jq.err")"
else
  normalise='normalised'
  [[ $lines == any ]] && normalise+=' | if has("line") then .line = 0 else . end'
  [[ $(setting noise) == build ]] || normalise+=' | del(.build)'
  if [[ -n $summary ]]; then
    jq -s -c -L "$here" "include \"events\"; map($normalise) | $summary" \
      "$work/events" >"$work/actual.out"
  else
    jq -c -L "$here" "include \"events\"; $normalise" "$work/events" \
      >"$work/actual.out"
  fi
  case_diff out "$work/expected.out" "$work/actual.out" || failed=1
fi

case_drop_noise "$work/actual.err"
case_diff err "$work/expected.err" "$work/actual.err" || failed=1
case_check_status "$status" || failed=1
exit $failed
