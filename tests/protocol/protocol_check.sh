#!/usr/bin/env bash
# Checks the test-runner protocol on the protocol suite: sharding through
# -test.shard and through TEST_TOTAL_SHARDS/TEST_SHARD_INDEX, the shard
# acknowledgment, TESTBRIDGE_TEST_ONLY and the premature-exit marker.
#
#   protocol_check.sh SUITE-EXECUTABLE
set -uo pipefail

suite=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The suite's well-behaved tests; the others end the process.
safe=(-test.skip='Crashes|Hangs|Exits')

# The names a verbose run reports, one per line, in the order they ran.
test_names() { sed -nE 's/^--- (PASS|FAIL|SKIP): ([^ ]+) .*/\2/p'; }
bench_names() { sed -nE 's/^(Benchmark[^ \t]+)[ \t].*/\1/p; s/^--- (FAIL|SKIP): (Benchmark[^ ]+) .*/\2/p'; }

"$suite" -test.v "${safe[@]}" | test_names >"$work/all"
(($(wc -l <"$work/all") >= 6)) || fail "the full run reported too few tests: $(cat "$work/all")"

# Every index of several totals, through the flag and the environment. The
# shards are disjoint, and in registry order they add up to the full run.
for total in 1 2 3 4 9; do
  for how in flag environment; do
    : >"$work/union"
    for ((index = 0; index < total; index++)); do
      if [[ $how == flag ]]; then
        "$suite" -test.v "${safe[@]}" -test.shard="$index/$total"
      else
        TEST_TOTAL_SHARDS=$total TEST_SHARD_INDEX=$index \
          "$suite" -test.v "${safe[@]}"
      fi | test_names >"$work/shard"
      # The shard holds the names at positions index, index+total, ...
      awk -v i="$index" -v t="$total" '(NR - 1) % t == i' "$work/all" >"$work/want"
      cmp -s "$work/want" "$work/shard" ||
        fail "$how shard $index/$total ran [$(tr '\n' ' ' <"$work/shard")], want [$(tr '\n' ' ' <"$work/want")]"
      cat "$work/shard" >>"$work/union"
    done
    sort "$work/union" >"$work/union.sorted"
    sort "$work/all" >"$work/all.sorted"
    cmp -s "$work/union.sorted" "$work/all.sorted" ||
      fail "$how shards of $total together ran [$(tr '\n' ' ' <"$work/union")]"
  done
done

# Benchmarks are sharded the same way, when asked for.
bench=(-test.run='^$' -test.bench=. -test.benchtime=1x)
"$suite" "${bench[@]}" | bench_names >"$work/all-bench"
(($(wc -l <"$work/all-bench") == 2)) || fail "benchmarks: $(cat "$work/all-bench")"
: >"$work/union-bench"
for index in 0 1; do
  "$suite" "${bench[@]}" -test.shard="$index/2" | bench_names >>"$work/union-bench"
done
cmp -s "$work/all-bench" "$work/union-bench" ||
  fail "benchmark shards ran [$(tr '\n' ' ' <"$work/union-bench")]"

# The flag wins over the environment.
TEST_TOTAL_SHARDS=2 TEST_SHARD_INDEX=1 "$suite" -test.v "${safe[@]}" \
  -test.shard=0/1 | test_names >"$work/both"
cmp -s "$work/all" "$work/both" || fail "-test.shard=0/1 did not override the environment"

# The acknowledgment is touched when the environment shards, and only then.
TEST_TOTAL_SHARDS=2 TEST_SHARD_INDEX=0 TEST_SHARD_STATUS_FILE="$work/status" \
  "$suite" -test.run=Passes >/dev/null
[[ -f $work/status ]] || fail "TEST_SHARD_STATUS_FILE was not created"
TEST_SHARD_STATUS_FILE="$work/status-unsharded" "$suite" -test.run=Passes >/dev/null
[[ ! -e $work/status-unsharded ]] || fail "TEST_SHARD_STATUS_FILE was created without sharding"

# TESTBRIDGE_TEST_ONLY acts as -test.run, unless -test.run is given, even
# empty.
check_selection() {
  local want=$1
  shift
  local got
  got=$("$@" | test_names | tr '\n' ' ')
  [[ $got == "$want" ]] || fail "$*: ran [$got], want [$want]"
}
check_selection "TestPasses TestSkips " \
  env TESTBRIDGE_TEST_ONLY='Passes|Skips' "$suite" -test.v
check_selection "TestLogs " \
  env TESTBRIDGE_TEST_ONLY='Passes' "$suite" -test.v -test.run=Logs
check_selection "$(tr '\n' ' ' <"$work/all")" \
  env TESTBRIDGE_TEST_ONLY='Passes' "$suite" -test.v -test.run= "${safe[@]}"

# The premature-exit marker: gone after a run that returns, pass or fail;
# left by a crash, a timeout and exit() inside a test.
marker_case() {
  local want=$1 pattern=$2
  shift 2
  rm -f "$work/marker"
  TEST_PREMATURE_EXIT_FILE="$work/marker" "$suite" -test.run="$pattern" "$@" \
    >"$work/marker.out" 2>&1
  local status=$?
  if [[ $want == left && ! -e $work/marker ]]; then
    fail "$pattern (status $status) removed the premature-exit marker"
  elif [[ $want == removed && -e $work/marker ]]; then
    fail "$pattern (status $status) left the premature-exit marker"
  fi
}
marker_case removed '^TestPasses$'
marker_case removed '^TestFails$'
marker_case removed '^$' -test.list=.
marker_case left '^TestCrashes$'
marker_case left '^TestExits$'
marker_case left '^TestHangs$' -test.timeout=200ms
# The marker exists while the tests run.
TEST_PREMATURE_EXIT_FILE="$work/running" "$suite" -test.run='^TestHangs$' \
  -test.timeout=5s >/dev/null 2>&1 &
for ((tries = 0; tries < 100; tries++)); do
  [[ -e $work/running ]] && break
  sleep 0.05
done
[[ -e $work/running ]] || fail "no premature-exit marker while the tests run"
kill %1
wait

((failures == 0)) && echo "protocol checks passed"
exit $((failures > 0))
