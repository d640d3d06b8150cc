#!/usr/bin/env bash
# Runs one -test.fuzz case and compares what it did with the case file.
#
#   fuzz_case.sh EXECUTABLE CASE-FILE [SKIP-REASON]
#
# With a reason, the build cannot fuzz: the case says why and exits with 77,
# which CTest reports as a skip.
# The executable runs with the case's arguments, its corpus and cache
# directories in a scratch folder (-test.fuzzcorpus, -test.fuzzcachedir).
# The case file holds settings, one a line, then what each part must be,
# each after its marker line:
#
#   # args: -test.fuzz=FuzzPlanted -test.fuzztime=2000000x   (shell words)
#   # status: 1                    the exit status of the fuzzing run
#   # replay-status: 1             of the ordinary run after it (none: no run)
#   # progress: none               no progress line is written (the run
#                                  stops before fuzzing)
#   @@ stdout                      its standard output
#   @@ stderr                      its standard error, progress lines out
#   @@ file                        the one file written to the corpus
#   @@ replay                      the ordinary run's standard output
#
# Before comparing, the scratch folder's path becomes WORK, durations
# "(1.23s)" become "(N.NNs)" and the count of inputs run before a failure
# "(after N inputs)" and the size of the input being minimised
# "(N bytes)".
# Each progress line on standard error must have the
# documented form; there must be at least one, and they go before the
# comparison. Without a "file" part, no file may be written to the corpus.
set -uo pipefail

executable=$1
case_file=$2
if [[ -n ${3:-} ]]; then
  echo "skipped: $3"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

setting() { sed -n "s/^# $1: //p" "$case_file" | head -n 1; }
eval "args=($(setting args))"
want_status=$(setting status)
replay_status=$(setting replay-status)

awk -v dir="$work" '
  /^@@ [a-z]+$/ { part = dir "/expected." $2; printf "" > part; next }
  part != ""   { print > part }
' "$case_file"

normalise() {
  sed -E -e "s#$work#WORK#g" -e 's/\([0-9]+\.[0-9]{2}s\)/(N.NNs)/g' \
    -e 's/\(after [0-9]+ inputs\)/(after N inputs)/g' \
    -e 's/\([0-9]+ bytes\)/(N bytes)/g' "$1"
}
compare() {  # PART ACTUAL-FILE
  [[ -e $work/expected.$1 ]] || return 0
  normalise "$2" >"$work/actual.$1.norm"
  diff -u --label "expected $1" --label "actual $1" \
    "$work/expected.$1" "$work/actual.$1.norm" || fail "$1 differs"
}

run() {  # STDOUT STDERR ARG...
  local out=$1 err=$2
  shift 2
  (exec -a "$(basename "$executable")" "$executable" \
     -test.fuzzcorpus="$work/corpus" -test.fuzzcachedir="$work/cache" "$@") \
    <&- >"$out" 2>"$err"
}

run "$work/actual.stdout" "$work/actual.stderr.raw" "${args[@]}"
status=$?
[[ $status == "${want_status:-0}" ]] ||
  fail "exit status: expected ${want_status:-0}, got $status"

progress='^fuzz: elapsed: [0-9]+s, inputs: [0-9]+ \([0-9]+/s\), corpus: [0-9]+, coverage: [0-9]+$'
if [[ $(setting progress) == none ]]; then
  grep -Eq "$progress" "$work/actual.stderr.raw" && fail "a progress line"
else
  grep -Eq "$progress" "$work/actual.stderr.raw" || fail "no progress line"
fi
grep -Ev "$progress" "$work/actual.stderr.raw" >"$work/actual.stderr"
compare stdout "$work/actual.stdout"
compare stderr "$work/actual.stderr"

files=()
[[ -d $work/corpus ]] && mapfile -t files < <(find "$work/corpus" -type f)
if [[ -e $work/expected.file ]]; then
  if [[ ${#files[@]} == 1 ]]; then
    compare file "${files[0]}"
  else
    fail "${#files[@]} files written to the corpus, want 1: ${files[*]}"
  fi
elif [[ ${#files[@]} != 0 ]]; then
  fail "files written to the corpus: ${files[*]}"
fi

if [[ -n $replay_status ]]; then
  run "$work/actual.replay" "$work/actual.replay.err"
  status=$?
  [[ $status == "$replay_status" ]] ||
    fail "the ordinary run's exit status: expected $replay_status, got $status"
  compare replay "$work/actual.replay"
fi

if [[ $failed != 0 ]]; then
  echo "--- standard error as it was:"
  cat "$work/actual.stderr.raw"
fi
exit $failed
