#!/usr/bin/env bash
# Makes the summary and the chart that docs/benchreport.md shows again, from
# the run they were made from, and fails when either differs from the copy
# in doc/.
#
#   check_docs.sh BENCHREPORT
#
# The run is read from standard input, the way `... | benchreport` reads it.
set -uo pipefail

benchreport=$1
doc=$(cd "$(dirname "$0")/doc" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$benchreport" -svg "$work/dispatch-cost.svg" <"$doc/dispatch-cost-run.txt" \
    >"$work/dispatch-cost-summary.txt" || exit 1
status=0
for file in dispatch-cost-summary.txt dispatch-cost.svg; do
  diff -u "$doc/$file" "$work/$file" || status=1
done
exit $status
