#!/usr/bin/env bash
# Holds the documentation of CI and Bazel to what the code does: the BUILD
# snippet of docs/ci-and-bazel.md is the sample target of tests/bazel/BUILD,
# the JUnit sample of docs/reports.md is what its command writes (the
# timestamp, host name, times and the room kept for the counts aside), and
# its annotation is one the suite writes.
#
#   readme_check.sh SUITE-EXECUTABLE SOURCE-ROOT
set -uo pipefail

suite=$1
root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The first fenced block of kind $3 after the heading $2 of docs/$1.
block() {
  awk -v heading="$2" -v kind="$3" '
    $0 == heading { found = 1; next }
    found && !inside && $0 == "```" kind { inside = 1; next }
    inside && $0 == "```" { exit }
    inside { print }
  ' "$root/docs/$1"
}

block ci-and-bazel.md "## Bazel" python >"$work/readme.build"
awk '/^cc_test\(/ { inside = 1 } inside { print } inside && /^\)$/ { exit }' \
  "$root/tests/bazel/BUILD" >"$work/build"
[[ -s $work/readme.build ]] || fail "no BUILD snippet under ## Bazel"
diff -u --label docs/ci-and-bazel.md --label tests/bazel/BUILD "$work/readme.build" "$work/build" ||
  fail "the BUILD snippet of docs/ci-and-bazel.md is not the sample target"

normalise() {
  sed -E -e 's/(timestamp|hostname|time)="[^"]*"/\1="X"/g' -e 's/ +>$/>/' "$1"
}
command=$(block reports.md "## The JUnit report" sh)
[[ $command == harness-protocol.test* ]] || fail "unexpected JUnit command: $command"
command=${command/report.xml/$work/report.xml}
eval "set -- ${command#harness-protocol.test}"
"$suite" "$@" >/dev/null
block reports.md "## The JUnit report" xml >"$work/readme.xml"
diff -u --label docs/reports.md --label written <(normalise "$work/readme.xml") \
  <(normalise "$work/report.xml") || fail "the JUnit sample of docs/reports.md is not what the command writes"

annotation=$(block reports.md "## CI annotations" text)
GITHUB_WORKSPACE=$root "$suite" -test.run='^TestFails$' -test.annotate=github \
  >/dev/null 2>"$work/annotations"
grep -qxF -- "$annotation" "$work/annotations" ||
  fail "the annotation [$annotation] of docs/reports.md is not among [$(cat "$work/annotations")]"

((failures == 0)) && echo "documentation checks passed"
exit $((failures > 0))
