# Sourced by the backlog cases (held_*.sh), which run
# harness-isolation-backlog.test: a scratch folder `$work`, removed at the
# end; `fail MESSAGE`, which prints it and sets `failed`; and checks of the
# report.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# check_flood FILE LINES [ROUNDS] checks that FILE, the -test.v report of an
# isolated run, has ROUNDS (1 unless given) runs of TestFlood, each with
# LINES numbered lines between its RUN and PASS lines, each once and in
# order, and nothing else among them. Prints what is wrong and returns 1,
# or 0.
check_flood() {
  awk -v want="$2" -v rounds="${3:-1}" '
    /^=== RUN   TestFlood$/ { inside = 1; seen = 0; next }
    /^--- PASS: TestFlood / {
      inside = 0
      ++passed
      if (seen != want) { printf "%d flood lines, want %d\n", seen, want; bad = 1; exit }
      next
    }
    !inside { next }
    {
      expected = sprintf("flood %09d %047d", seen, 0)
      if ($0 != expected) {
        printf "line %d of the flood is [%.70s], want [%s]\n", seen, $0, expected
        bad = 1
        exit
      }
      ++seen
    }
    END {
      if (bad) exit 1
      if (passed != rounds) {
        printf "%d passing runs of TestFlood, want %d\n", passed, rounds
        exit 1
      }
    }' "$1"
}

# reported_seconds FILE NAME: the whole seconds that the report FILE gives
# test NAME in its result line.
reported_seconds() {
  sed -nE "s/^--- (PASS|FAIL): $2 \(([0-9]+)\.[0-9]+s\)$/\2/p" "$1"
}
