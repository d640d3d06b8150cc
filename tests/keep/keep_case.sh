#!/usr/bin/env bash
# Checks that the benchmarks of keep_test.cpp kept their work: for each pair,
# the time per iteration at the large size must be at least
# kMinRatio times that at the small one. The sizes differ 256 times, so work
# that is done gives a ratio near 256 (less where a call's fixed cost shows),
# and an empty loop left by a compiler that deleted it gives a ratio near 1.
# The bound is far from both, so a noisy machine cannot tip it.
#
#   keep_case.sh EXECUTABLE
set -uo pipefail

command -v jq >/dev/null || { echo "jq is needed: apt-get install jq" >&2; exit 2; }

readonly kMinRatio=8
executable=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$executable" -test.run='^$' -test.bench=. -test.benchtime=20000x \
    -test.count=3 -test.v=json >"$work/events" 2>"$work/errors"; then
  cat "$work/events" "$work/errors"
  echo "the benchmarks did not pass"
  exit 1
fi

# The median ns/op of each benchmark, then one line per pair:
# "<pair> <small> <large> <ratio>".
jq -r -s '
  [.[] | select(.action == "result")]
  | group_by(.benchmark)
  | map({key: .[0].benchmark,
         value: (map(.ns_per_op) | sort | .[length / 2 | floor])})
  | from_entries as $median
  | $median | keys[] | select(endswith("Small")) | rtrimstr("Small") as $pair
  | [$pair, $median[$pair + "Small"], $median[$pair + "Large"],
     ($median[$pair + "Large"] / $median[$pair + "Small"])]
  | @tsv' "$work/events" >"$work/pairs" || { cat "$work/events"; exit 1; }

[[ -s $work/pairs ]] || { cat "$work/events"; echo "no results"; exit 1; }
failed=0
while IFS=$'\t' read -r pair small large ratio; do
  echo "$pair: $small ns/op small, $large ns/op large, ratio $ratio"
  if ! awk -v r="$ratio" -v min="$kMinRatio" 'BEGIN { exit !(r >= min) }'; then
    echo "$pair: the time does not grow with the size; the compiler" \
         "deleted the work that Keep or KeepMemory should have kept"
    failed=1
  fi
done <"$work/pairs"
exit $failed
