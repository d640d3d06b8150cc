#!/usr/bin/env bash
# The progress line of a long benchmark run: under a pseudo-terminal (script,
# from util-linux) a run of BenchmarkSleeps that lasts more than five seconds
# draws the line in place once it has lasted three, and clears it before each
# result line, giving back the name the report had begun, so that with the
# drawing taken out the terminal shows exactly the plain report. Under two
# processors the line names the count once, in words. An isolated run's
# parent draws it for its child alike. Nothing of it appears
# where standard error is a file, nor in the JSON report on a terminal. Only
# lower bounds of time are relied on: sleeping makes the run at least that
# long, and a loaded machine only makes it longer.
#
#   progress_case.sh EXECUTABLE
set -uo pipefail
executable=$1
command -v script >/dev/null || { echo "script (util-linux) is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
problem() { echo "$*"; failed=1; }
# 10 calls of 2500 iterations of at least 200us each: at least 5 s.
args="-test.run='^\$' -test.bench='^BenchmarkSleeps\$' -test.benchtime=2500x -test.cpu=1"

# on_terminal FILE ARGS...: the run's terminal as script recorded it, without
# script's own first and last lines, with the terminal's CR LF as LF.
on_terminal() {
  local out=$1
  shift
  TERM=xterm script -qefc "$executable $args $*" "$work/typescript" >/dev/null </dev/null
  sed -e '1d' -e '$d' -e 's/\r$//' "$work/typescript" | perl -0pe 's/\n+\z/\n/' >"$out"
}

# drawn TERMINAL: the status lines drawn there, each as "\r" text "\e[K".
drawn() {
  grep -aoP '\r[^\r\n\e]+\e\[K' "$1" | tr -d '\r' | sed 's/\x1b\[K$//'
}

# shown TERMINAL: what is left once each status drawn and its clearing
# ("\r\e[K") with the line the report had begun drawn again are taken out,
# normalised.
shown() {
  perl -0pe '1 while s/^([^\n\r\e]*)(?:\r[^\r\n\e]+\e\[K)+\r\e\[K\1/$1/m' "$1" \
    | sed -E -e 's/\t *[0-9]+ ns\/op$/\tNS ns\/op/' -e 's/^cpu: .+$/cpu: CPU/' \
        -e '/^testing: warning: timings may be noisy: /d'
}

# report COUNT: the plain report of COUNT repetitions, normalised.
report() {
  printf 'os: linux\narch: amd64\npkg: orvane/tests/benchfeatures\ncpu: CPU\n'
  for _ in $(seq "$1"); do printf 'BenchmarkSleeps \t    2500\tNS ns/op\n'; done
  echo PASS
}

on_terminal "$work/tty" -test.count=10
drawn "$work/tty" >"$work/drawn"
grep -avqP '^BenchmarkSleeps, 1 processor: repetition ([1-9]|10) of 10, [0-9]+s$' "$work/drawn" &&
  problem "a status line of another form: $(grep -avP '^BenchmarkSleeps, 1 processor' "$work/drawn" | head -1)"
[[ -s $work/drawn ]] || problem "no status line was drawn: $(cat -v "$work/tty")"
first=$(head -1 "$work/drawn" | sed -E 's/.*, ([0-9]+)s$/\1/')
((${first:-0} >= 3)) || problem "the first status line came before 3 s: $(head -1 "$work/drawn")"
shown "$work/tty" >"$work/shown"
report 10 >"$work/expected"
diff -u --label expected --label "the terminal without the status line" \
  "$work/expected" "$work/shown" || problem "the terminal shows more than the report: $(cat -v "$work/tty")"

# Under more than one processor the line names the count once, in words, and
# the benchmark without the result line's suffix.
on_terminal "$work/tty2" -test.count=8 -test.cpu=2
drawn "$work/tty2" >"$work/drawn2"
[[ -s $work/drawn2 ]] || problem "no status line was drawn under 2 processors: $(cat -v "$work/tty2")"
grep -avqP '^BenchmarkSleeps, 2 processors: repetition [1-8] of 8, [0-9]+s$' "$work/drawn2" &&
  problem "a status line of another form under 2 processors: $(grep -avP '^BenchmarkSleeps, 2 processors: ' "$work/drawn2" | head -1)"

# An isolated run's parent draws the line for the child being measured.
on_terminal "$work/tty3" -test.count=8 -test.isolate
drawn "$work/tty3" >"$work/drawn3"
[[ -s $work/drawn3 ]] || problem "no status line was drawn in the isolated run: $(cat -v "$work/tty3")"
grep -avqP '^BenchmarkSleeps, 1 processor: repetition [1-8] of 8, [0-9]+s$' "$work/drawn3" &&
  problem "a status line of another form in the isolated run: $(grep -avP '^BenchmarkSleeps, 1 processor: ' "$work/drawn3" | head -1)"
shown "$work/tty3" >"$work/shown3"
report 8 >"$work/expected3"
diff -u --label expected --label "the isolated run's terminal without the status line" \
  "$work/expected3" "$work/shown3" || problem "the isolated run's terminal shows more than the report: $(cat -v "$work/tty3")"

eval "\"$executable\" $args -test.count=8" >"$work/out" 2>"$work/err" ||
  problem "the run with standard error in a file failed"
if grep -qaP '[\r\e]' "$work/out" "$work/err"; then
  problem "a status line on a file: $(cat -v "$work/err")"
fi
on_terminal "$work/json" -test.count=8 -test.v=json
if grep -qaP '[\e]|\r(?!$)' "$work/json"; then
  problem "a status line in the JSON run: $(cat -v "$work/json" | head -3)"
fi
exit $failed
