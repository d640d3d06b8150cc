#!/usr/bin/env bash
# Checks the JUnit report of the protocol suite: each file validates against
# junit.xsd (xmllint --schema) and holds, element by element, what the run
# did; also after a crash, a timeout, exit() inside a test and a kill.
#
#   junit_check.sh SUITE-EXECUTABLE
set -uo pipefail

suite=$1
schema="$(dirname "$0")/junit.xsd"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

valid() {
  xmllint --noout --schema "$schema" "$1" 2>"$work/xmllint.err" ||
    fail "$1 does not validate: $(cat "$work/xmllint.err")"
}
# The value of an XPath expression in a report.
value() { xmllint --xpath "$2" "$1" 2>/dev/null; }
expect() {
  local file=$1 xpath=$2 want=$3 got
  got=$(value "$file" "$xpath")
  [[ $got == "$want" ]] || fail "$(basename "$file"): $xpath is [$got], want [$want]"
}
expect_match() {
  local file=$1 xpath=$2 pattern=$3 got
  got=$(value "$file" "$xpath")
  [[ $got =~ $pattern ]] || fail "$(basename "$file"): $xpath is [$got], want a match of [$pattern]"
}
# The suite's counts agree with its testcases.
counts_agree() {
  local file=$1
  expect "$file" 'string(//testsuite/@tests)' "$(value "$file" 'count(//testcase)')"
  expect "$file" 'string(//testsuite/@failures)' "$(value "$file" 'count(//testcase[failure])')"
  expect "$file" 'string(//testsuite/@skipped)' "$(value "$file" 'count(//testcase[skipped])')"
  expect "$file" 'string(//testsuite/@errors)' 0
}
case_path() { echo "//testsuite[@name='orvane/tests/protocol']/testcase[@name='$1']"; }

# A run of every test that returns: each outcome, the log, the escapes.
mixed=$work/mixed.xml
"$suite" -test.junit="$mixed" -test.skip='Crashes|Hangs|Exits' >"$work/mixed.out"
valid "$mixed"
counts_agree "$mixed"
expect "$mixed" 'count(//testcase)' 8
expect "$mixed" "string(//testcase[1]/@name)" TestPasses
expect "$mixed" "string(//testcase[7]/@name)" TestFailsFatally
expect "$mixed" "count($(case_path TestPasses)/*)" 0
expect "$mixed" "string($(case_path TestPasses)/@classname)" orvane/tests/protocol
expect_match "$mixed" "string($(case_path TestPasses)/@time)" '^[0-9]+\.[0-9]{3}$'
expect "$mixed" "string($(case_path TestLogs)/system-out)" \
  "$(printf '    protocol_test.cpp:16: first entry\n    protocol_test.cpp:17: two\n        lines\n')"
expect "$mixed" "string($(case_path TestFails)/failure/@message)" \
  "protocol_test.cpp:22: want 2 got 3"
expect "$mixed" "string($(case_path TestFails)/failure)" \
  "$(printf '    protocol_test.cpp:21: before the failure\n    protocol_test.cpp:22: want 2 got 3\n')"
expect "$mixed" "count($(case_path TestFails)/system-out)" 0
expect "$mixed" "string($(case_path TestSkips)/skipped/@message)" \
  "protocol_test.cpp:25: not on this machine"
expect "$mixed" "count($(case_path TestSkips)/failure)" 0
expect "$mixed" "string($(case_path TestFailsFatally)/failure/@message)" \
  "protocol_test.cpp:37: cannot go on"
# Markup and quotes come back as they were logged; the escape character and
# the byte that is not UTF-8 become U+FFFD.
expect "$mixed" "string($(case_path TestEscapes)/failure/@message)" \
  $'protocol_test.cpp:33: <tag attr=\'v\'> & "quoted" ]]> \uFFFD[31m caf\u00e9 \uFFFD'
# The text report on standard output is the same as without the file.
"$suite" -test.skip='Crashes|Hangs|Exits' >"$work/plain.out"
sed -E 's/\([0-9.]+s\)//' "$work/mixed.out" >"$work/a"
sed -E 's/\([0-9.]+s\)//' "$work/plain.out" >"$work/b"
cmp -s "$work/a" "$work/b" || fail "-test.junit changed standard output"

# Verbose and JSON runs give the same cases, logs included.
for report in -test.v -test.v=json; do
  "$suite" -test.junit="$work/other.xml" -test.skip='Crashes|Hangs|Exits' \
    "$report" >/dev/null
  valid "$work/other.xml"
  expect "$work/other.xml" "string($(case_path TestFails)/failure)" \
    "$(value "$mixed" "string($(case_path TestFails)/failure)")"
  expect "$work/other.xml" 'count(//testcase)' 8
done

# Benchmarks: their figures as properties and their result line.
bench=$work/bench.xml
"$suite" -test.junit="$bench" -test.run='^$' -test.bench=. \
  -test.benchtime=10x -test.benchmem -test.cpu=1,2 >/dev/null
valid "$bench"
counts_agree "$bench"
# BenchmarkSum and BenchmarkSkips under each count: a benchmark that skips
# is still measured under the other counts.
expect "$bench" 'count(//testcase)' 4
expect "$bench" "string(//testcase[2]/@name)" BenchmarkSum-2
expect "$bench" "string($(case_path BenchmarkSum)/properties/property[@name='n']/@value)" 10
expect_match "$bench" "string($(case_path BenchmarkSum)/properties/property[@name='ns_per_op']/@value)" \
  '^[0-9.e+-]+$'
expect "$bench" "count($(case_path BenchmarkSum)/properties/property)" 4
expect_match "$bench" "string($(case_path BenchmarkSum)/system-out)" \
  $'^BenchmarkSum +\t +10\t +[0-9.]+ ns/op\t +[0-9]+ B/op\t +[0-9]+ allocs/op$'
for name in BenchmarkSkips BenchmarkSkips-2; do
  expect_match "$bench" "string($(case_path "$name")/skipped/@message)" \
    '^protocol_test.cpp:[0-9]+: nothing to measure$'
done

# Cut short: the test that was running is named as failed with the reason,
# after the tests that ended before it, and the file still validates.
cut_short() {
  local name=$1 reason=$2
  shift 2
  local file=$work/$name.xml
  "$suite" -test.junit="$file" -test.run="^(TestPasses|TestFails|$name)\$" "$@" \
    >/dev/null 2>&1
  valid "$file"
  counts_agree "$file"
  expect "$file" 'count(//testcase)' 3
  expect "$file" "string(//testcase[3]/@name)" "$name"
  expect_match "$file" "string($(case_path "$name")/failure/@message)" "$reason"
  expect_match "$file" "string($(case_path "$name")/failure)" 'about to'
}
cut_short TestCrashes '^fatal signal SIGSEGV'
cut_short TestHangs '^tests timed out after 300ms$' -test.timeout=300ms
cut_short TestExits '^the process exited'

# Killed outright, the file still holds every test that ended, well-formed.
killed=$work/killed.xml
"$suite" -test.junit="$killed" -test.run='^(TestPasses|TestHangs)$' \
  -test.timeout=1m >/dev/null 2>&1 &
for ((tries = 0; tries < 100; tries++)); do
  grep -q TestPasses "$killed" 2>/dev/null && break
  sleep 0.05
done
# The shell's note that the job was killed is not news here.
exec 3>&2 2>/dev/null
kill -KILL %1
wait
exec 2>&3 3>&-
valid "$killed"
expect "$killed" 'count(//testcase)' 1
expect "$killed" "string(//testcase/@name)" TestPasses

# A file the system stops taking, here at a file-size limit as on a full
# filesystem, fails the run, which says so naming the file; the file keeps
# the cases written before it, well-formed, with counts that agree.
limited=$work/limited.xml
(trap '' XFSZ; ulimit -f 8
 exec "$suite" -test.junit="$limited" -test.run='^TestPasses$' -test.count=300) \
  2>"$work/limited.err" | cat >"$work/limited.out"
status=${PIPESTATUS[0]}
((status == 1)) || fail "a file cut short: exit status $status, want 1"
grep -qxF "testing: cannot write the JUnit report: cannot write $limited in full: File too large; it keeps the test cases written before" \
  "$work/limited.err" || fail "a file cut short: standard error is [$(cat "$work/limited.err")]"
valid "$limited"
counts_agree "$limited"
expect_match "$limited" 'count(//testcase)' '^[1-9][0-9]*$'

# XML_OUTPUT_FILE names the file; the flag wins over it.
XML_OUTPUT_FILE="$work/env.xml" "$suite" -test.run=Passes >/dev/null
valid "$work/env.xml"
expect "$work/env.xml" "string(//testcase/@name)" TestPasses
XML_OUTPUT_FILE="$work/unused.xml" "$suite" -test.run=Passes \
  -test.junit="$work/flag.xml" >/dev/null
[[ -f $work/flag.xml && ! -e $work/unused.xml ]] ||
  fail "-test.junit did not win over XML_OUTPUT_FILE"

((failures == 0)) && echo "JUnit checks passed"
exit $((failures > 0))
