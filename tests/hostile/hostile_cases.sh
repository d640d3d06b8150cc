#!/usr/bin/env bash
# Process cases of the hostile suite that need more than a run and a golden
# text.
#
#   hostile_cases.sh EXECUTABLE CASE
#
# Each case says what it found wrong on standard output and exits 1 then.
set -uo pipefail

exe=$1
case_name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
problem() { echo "$case_name: $*"; failed=1; }

case $case_name in
  ctest-runner)
    # What the CTest registration runs each test through: a run that ends
    # with status 0 but without its verdict line fails too.
    while read -r test expected; do
      "$CMAKE" -P "$RUNNER" "$exe" -test.v -test.run "^$test\$" \
        >"$work/out" 2>&1
      status=$?
      if [[ $expected == pass && $status != 0 ]]; then
        problem "$test failed through the runner: $(tail -n 3 "$work/out")"
      elif [[ $expected == fail && $status == 0 ]]; then
        problem "$test passed through the runner"
      fi
    done <<'TABLE'
TestPass pass
TestError fail
TestErrorThenExit fail
TestUnderscoreExit fail
TestExecs fail
TestSegfault fail
TABLE
    "$CMAKE" -P "$RUNNER" "$exe" -test.run '^TestUnderscoreExit$' >"$work/out" 2>&1
    grep -q "without PASS as the last line" "$work/out" ||
      problem "the runner does not say why: $(cat "$work/out")"
    ;;

  *) echo "unknown case: $case_name" >&2; exit 2 ;;
esac
exit $failed
