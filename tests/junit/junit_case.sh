#!/usr/bin/env bash
# Runs one case with -test.junit and compares the JUnit file the program
# wrote with the case's "@@ junit" section, after checking it against
# junit.xsd (xmllint, from libxml2-utils).
#
#   junit_case.sh EXECUTABLE CASE-FILE [EXTRA-ARG...]
#
# Extra arguments go after the case's own, as for run_case.sh. The case file
# is read as ../case_file.sh describes; its status is checked, its standard
# streams are not compared. Before comparing, what varies between runs is
# normalised in both files: the timestamp, the host name and every time
# become X, the room kept for the counts goes, and so do the ns_per_op
# property's value and a result line's ns/op figure with its padding (NS).
set -uo pipefail

command -v xmllint >/dev/null ||
  { echo "xmllint is needed: apt-get install libxml2-utils" >&2; exit 2; }

executable=$1
case_file=$2
shift 2
extra_args=("$@")
source "$(dirname "$0")/../case_file.sh"

report=$work/report.xml
case_args+=("-test.junit=$report")
case_run >"$work/actual.out"
status=$?

normalise() {
  sed -E \
    -e 's/ (timestamp|hostname|time)="[^"]*"/ \1="X"/g' \
    -e 's/ +>$/>/' \
    -e 's/(<property name="ns_per_op" value=")[^"]*"/\1NS"/' \
    -e 's/\t *[0-9]+(\.[0-9]+)? ns\/op/\tNS ns\/op/g' "$1"
}

failed=0
if ! xmllint --noout --schema "$(dirname "$0")/junit.xsd" "$report" \
    2>"$work/xmllint.err"; then
  echo "the JUnit file does not validate:"
  cat "$work/xmllint.err"
  failed=1
fi
diff -u --label "expected JUnit file" --label "actual JUnit file" \
  <(normalise "$work/expected.junit") <(normalise "$report") || failed=1
case_check_status "$status" || failed=1
exit $failed
