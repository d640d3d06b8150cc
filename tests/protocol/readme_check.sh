#!/usr/bin/env bash
# Holds the README's "Running in CI and on Bazel" section to what the code
# does: its BUILD snippet is the sample target of tests/bazel/BUILD, its
# JUnit sample is what its command writes (the timestamp, host name, times
# and the room kept for the counts aside), and its annotation is one the
# suite writes.
#
#   readme_check.sh SUITE-EXECUTABLE SOURCE-ROOT
set -uo pipefail

suite=$1
root=$2
readme=$root/README.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The first fenced block of kind $2 after the heading $1.
block() {
  awk -v heading="$1" -v kind="$2" '
    $0 == heading { found = 1; next }
    found && !inside && $0 == "```" kind { inside = 1; next }
    inside && $0 == "```" { exit }
    inside { print }
  ' "$readme"
}

block "### Bazel" python >"$work/readme.build"
awk '/^cc_test\(/ { inside = 1 } inside { print } inside && /^\)$/ { exit }' \
  "$root/tests/bazel/BUILD" >"$work/build"
[[ -s $work/readme.build ]] || fail "no BUILD snippet under ### Bazel"
diff -u --label README --label tests/bazel/BUILD "$work/readme.build" "$work/build" ||
  fail "the README's BUILD snippet is not the sample target"

normalise() {
  sed -E -e 's/(timestamp|hostname|time)="[^"]*"/\1="X"/g' -e 's/ +>$/>/' "$1"
}
command=$(block "### The JUnit report" sh)
[[ $command == harness-protocol.test* ]] || fail "unexpected JUnit command: $command"
command=${command/report.xml/$work/report.xml}
eval "set -- ${command#harness-protocol.test}"
"$suite" "$@" >/dev/null
block "### The JUnit report" xml >"$work/readme.xml"
diff -u --label README --label written <(normalise "$work/readme.xml") \
  <(normalise "$work/report.xml") || fail "the README's JUnit sample is not what the command writes"

annotation=$(block "### CI annotations" text)
GITHUB_WORKSPACE=$root "$suite" -test.run='^TestFails$' -test.annotate=github \
  >/dev/null 2>"$work/annotations"
grep -qxF -- "$annotation" "$work/annotations" ||
  fail "the README's annotation [$annotation] is not among [$(cat "$work/annotations")]"

((failures == 0)) && echo "README checks passed"
exit $((failures > 0))
