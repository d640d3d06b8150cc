#!/usr/bin/env bash
# The JUnit report of an isolated run: it validates against junit.xsd, and a
# test whose process died is a <failure> whose message is the reason, while
# the tests around it are there and passed.
#
#   junit.sh EXECUTABLE
set -uo pipefail
executable=$1
schema="$(dirname "$0")/../junit/junit.xsd"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$executable" -test.isolate -test.procs=4 -test.junit="$work/report.xml" \
  -test.run='^(TestPass|TestSegfault|TestExitZero|TestSeesNoChange)$' \
  >"$work/out" 2>"$work/err"
status=$?
((status == 1)) || fail "exit status $status, want 1"
xmllint --noout --schema "$schema" "$work/report.xml" 2>"$work/xmllint.err" ||
  fail "the report does not validate: $(cat "$work/xmllint.err")"

value() { xmllint --xpath "$1" "$work/report.xml" 2>/dev/null; }
expect() {
  local got
  got=$(value "$1")
  [[ $got == "$2" ]] || fail "$1 is [$got], want [$2]"
}
testcase() { echo "//testcase[@name='$1']"; }
expect 'string(//testsuite/@tests)' 4
expect 'string(//testsuite/@failures)' 2
expect "count($(testcase TestPass)/failure)" 0
expect "count($(testcase TestSeesNoChange)/failure)" 0
expect "string($(testcase TestSegfault)/failure/@message)" \
  'isolation_test.cpp:134: process ended: signal SIGSEGV (invalid memory access)'
expect "string($(testcase TestExitZero)/failure/@message)" \
  'isolation_test.cpp:136: process ended: exit status 0 before the test ended'
exit $((failures > 0))
