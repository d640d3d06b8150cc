#!/usr/bin/env bash
# Registers the tests of a suite with CTest as harness_add_suite does, runs
# them under CTest, and checks that each runs exactly its own test or
# benchmark, and that a test whose name the suite no longer has fails.
#
#   discovery_case.sh SUITE DISCOVER-SCRIPT
#
# SUITE is tests/discovery's suite, whose names need escaping; the listing
# is taken with its start-up banner on, which the discovery must pass over.
# DISCOVER-SCRIPT is cmake/HarnessDiscoverTests.cmake. The stale names come
# from a wrapper that lists two names more than the suite has, and otherwise
# runs the suite.
set -uo pipefail

suite=$(realpath "$1")
discover=$2
package=orvane/tests/discovery
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "$*"; exit 1; }

cat >"$work/stale.test" <<WRAPPER
#!/usr/bin/env bash
if [[ "\$*" == "-test.list . -test.v=json" ]]; then
  "$suite" "\$@" || exit
  echo '{"action":"list","test":"TestGone"}'
  echo '{"action":"list","benchmark":"BenchmarkGone<1+1>"}'
  exit
fi
exec "$suite" "\$@"
WRAPPER
chmod +x "$work/stale.test"

cat >"$work/settings.cmake" <<SETTINGS
set(suite_package [==[$package]==])
set(suite_benchmark_args -test.benchtime=10x)
set(suite_timeout 30)
set(suite_tests_file [==[$work/ctest/tests.cmake]==])
SETTINGS
mkdir "$work/ctest"
echo 'include(tests.cmake)' >"$work/ctest/CTestTestfile.cmake"

[[ $(NAMES_TEST_BANNER=1 "$suite" -test.list . -test.v=json | head -n 1) == names_test:* ]] ||
  fail "the suite does not print its banner before the listing"
NAMES_TEST_BANNER=1 cmake -D suite_executable="$work/stale.test" -D suite_settings="$work/settings.cmake" \
  -P "$discover" >"$work/discovery.log" 2>&1 ||
  { cat "$work/discovery.log"; fail "discovery failed"; }

(cd "$work/ctest" && ctest -C Benchmark -V) >"$work/ctest.log" 2>&1

# "<number>\t<name>" for each test, from CTest's start lines, and each
# test's output in out.<number>.
awk -v dir="$work" '
  match($0, /^ +Start +[0-9]+: /) {
    n = $0; sub(/^ +Start +/, "", n); sub(/:.*/, "", n)
    print n "\t" substr($0, RLENGTH + 1) > (dir "/names")
  }
  match($0, /^[0-9]+: /) {
    n = substr($0, 1, RLENGTH - 2)
    print substr($0, RLENGTH + 1) > (dir "/out." n)
  }' "$work/ctest.log"

# The outcome CTest gave the test called $1: Passed, Failed or Skipped.
outcome() {
  local number
  number=$(awk -F'\t' -v name="$package/$1" '$2 == name { print $1 }' "$work/names")
  [[ -n $number ]] || { cat "$work/ctest.log"; fail "CTest has no test $package/$1"; }
  grep -E "^ *[0-9]+/[0-9]+ Test +#$number: " "$work/ctest.log" |
    grep -oE 'Passed|\*\*\*Failed|\*\*\*Skipped|Not Run' | head -n 1 | tr -d '*'
  touch "$work/out.$number"
  cp "$work/out.$number" "$work/last.out"
}

for name in 'TestVal<1+1>' 'TestVal<4/2>' 'TestVal<(2|2)>' \
    'TestPtr<const char*>' 'TestSkip<sizeof(int[2])>'; do
  expected=Passed
  [[ $name == TestSkip* ]] && expected=Skipped
  got=$(outcome "$name")
  [[ $got == "$expected" ]] ||
    { cat "$work/last.out"; fail "$name: expected $expected, got $got"; }
  runs=$(grep -c '^=== RUN' "$work/last.out")
  grep -qxF "=== RUN   $name" "$work/last.out" && ((runs == 1)) ||
    { cat "$work/last.out"; fail "$name: did not run exactly its own test"; }
done

got=$(outcome 'BenchmarkSum<1+1>')
[[ $got == Passed ]] || { cat "$work/last.out"; fail "BenchmarkSum<1+1>: got $got"; }
grep -qE $'^BenchmarkSum<1\\+1>(-[0-9]+)? *\t +10\t' "$work/last.out" ||
  { cat "$work/last.out"; fail "BenchmarkSum<1+1>: no result line for 10 iterations"; }

for name in TestGone 'BenchmarkGone<1+1>'; do
  got=$(outcome "$name")
  [[ $got == Failed ]] ||
    { cat "$work/last.out"; fail "$name selects nothing, yet CTest says $got"; }
done
echo "ok: every test ran exactly its own routine; the stale names failed"
