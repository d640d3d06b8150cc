#!/usr/bin/env bash
# Runs the workspace beside this script with a real Bazel and checks that
# the suite speaks Bazel's test protocol:
#   - the sharded target passes, each test ran in exactly one shard, and the
#     shards together ran the whole suite;
#   - each shard's test.xml is the suite's own JUnit report (valid against
#     tests/junit/junit.xsd) naming exactly the tests of that shard;
#   - --test_filter reaches the suite;
#   - a failing test fails its target, with its log in test.log and in the
#     failure of test.xml;
#   - a crashing test leaves the premature-exit marker and a well-formed
#     test.xml that names it as failed.
#
#   tests/bazel/check.sh [OUTPUT-ROOT]
#
# Bazel's output (and its server's state) goes under OUTPUT-ROOT, by default
# build/bazel; the server is shut down at the end.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
output_root=${1:-$root/build/bazel}
schema=$root/tests/junit/junit.xsd
mkdir -p "$output_root"
cd "$here"

bazel() { command bazel --output_user_root="$output_root" "$@"; }
trap 'bazel shutdown >/dev/null 2>&1' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
value() { xmllint --xpath "$2" "$1" 2>/dev/null; }
valid() {
  xmllint --noout --schema "$schema" "$1" 2>"$output_root/xmllint.err" ||
    fail "$1 does not validate: $(cat "$output_root/xmllint.err")"
}
# The tests a JUnit report names, one per line.
names() { value "$1" '//testcase/@name' | sed -E 's/ *name="([^"]*)"/\1\n/g' | sed '/^$/d'; }

suite=(TestAlpha TestBravo TestCharlie TestDelta TestEcho TestFoxtrot TestGolf
       TestHotel TestIndia TestJuliett TestKilo TestLima)

start=$SECONDS
bazel test //:sample_test >"$output_root/sample.log" 2>&1 ||
  { fail "bazel test //:sample_test failed"; cat "$output_root/sample.log"; }
echo "bazel test //:sample_test: $((SECONDS - start))s"
logs=$(bazel info bazel-testlogs 2>/dev/null)

: >"$output_root/union"
for shard in 1 2 3; do
  dir=$logs/sample_test/shard_${shard}_of_3
  valid "$dir/test.xml"
  [[ $(value "$dir/test.xml" 'string(//testsuite/@name)') == orvane/tests/bazel ]] ||
    fail "shard $shard: test.xml is not the suite's own report"
  names "$dir/test.xml" >"$output_root/shard"
  # Registry order: shard k runs the tests at positions k-1, k+2, ...
  printf '%s\n' "${suite[@]}" | awk -v i=$((shard - 1)) '(NR - 1) % 3 == i' \
    >"$output_root/want"
  cmp -s "$output_root/want" "$output_root/shard" ||
    fail "shard $shard ran [$(tr '\n' ' ' <"$output_root/shard")], want [$(tr '\n' ' ' <"$output_root/want")]"
  [[ -e $dir/test.shard ]] || fail "shard $shard did not touch TEST_SHARD_STATUS_FILE"
  grep -q '^PASS$' "$dir/test.log" || fail "shard $shard: no verdict in test.log"
  cat "$output_root/shard" >>"$output_root/union"
done
sort "$output_root/union" | uniq -d >"$output_root/twice"
[[ ! -s $output_root/twice ]] || fail "ran in more than one shard: $(cat "$output_root/twice")"
[[ $(sort -u "$output_root/union") == "$(printf '%s\n' "${suite[@]}" | sort)" ]] ||
  fail "the shards together ran [$(tr '\n' ' ' <"$output_root/union")]"

# --test_filter becomes the suite's run pattern in every shard.
bazel test //:sample_test --test_filter='^Test(Bravo|Kilo)$' \
  >"$output_root/filter.log" 2>&1 || fail "the filtered run failed"
: >"$output_root/filtered"
for shard in 1 2 3; do
  names "$logs/sample_test/shard_${shard}_of_3/test.xml" >>"$output_root/filtered"
done
[[ $(sort "$output_root/filtered" | tr '\n' ' ') == "TestBravo TestKilo " ]] ||
  fail "--test_filter ran [$(tr '\n' ' ' <"$output_root/filtered")]"

# A failing test fails the target, with its log in test.log and test.xml.
if bazel test //:broken_test --test_filter='^TestFails$' \
    >"$output_root/fails.log" 2>&1; then
  fail "a failing test did not fail its target"
fi
dir=$logs/broken_test
grep -q -- '--- FAIL: TestFails' "$dir/test.log" || fail "no FAIL line in test.log"
grep -q 'sample_test.cpp:[0-9]*: want 1 got 2' "$dir/test.log" ||
  fail "the failing test's log is not in test.log"
valid "$dir/test.xml"
[[ $(value "$dir/test.xml" 'string(//testcase[@name="TestFails"]/failure)') == *"want 1 got 2"* ]] ||
  fail "test.xml does not hold the failure's log"
[[ ! -e $dir/test.exited_prematurely ]] ||
  fail "a run that ended normally left the premature-exit marker"

# A crash leaves the marker and a well-formed report naming the test.
if bazel test //:broken_test --test_filter='^Test(Alpha|Crashes)$' \
    >"$output_root/crash.log" 2>&1; then
  fail "a crashing test did not fail its target"
fi
[[ -e $dir/test.exited_prematurely ]] || fail "a crash left no premature-exit marker"
valid "$dir/test.xml"
[[ $(names "$dir/test.xml" | tr '\n' ' ') == "TestAlpha TestCrashes " ]] ||
  fail "after the crash test.xml names [$(names "$dir/test.xml" | tr '\n' ' ')]"
[[ $(value "$dir/test.xml" 'string(//testcase[@name="TestCrashes"]/failure/@message)') == "fatal signal SIGSEGV"* ]] ||
  fail "test.xml does not give the crash as the reason"

((failures == 0)) && echo "Bazel checks passed"
exit $((failures > 0))
