#!/usr/bin/env bash
# Runs one process-test case and compares what the program did with it.
#
#   run_case.sh EXECUTABLE CASE-FILE
#
# A case file holds a few settings, then the expected standard output and
# standard error, byte for byte:
#
#   # args: -test.run='^TestA$' -test.v      (shell words; optional)
#   # env: TEST_SHARD_INDEX=1 XML_OUTPUT_FILE=  (shell words, each NAME=value
#                                               exported for the run; optional)
#   # status: 1
#   # stdout-is: closed | full | broken-pipe  (optional; output not compared)
#   # normalise: s/after [0-9]+ms/after Nms/    (optional sed expression for a
#                                               timing this case prints)
#   @@ stdout
#   ...
#   @@ stderr
#   ...
#
# The program runs with argv[0] set to the executable's base name and
# standard input closed. Before comparing, only what varies between runs is
# normalised: test durations "(1.23s)" become "(N.NNs)", ns/op figures and
# their padding become "\tNS ns/op", and the "cpu: " line's value becomes
# CPU. A missing final line feed shows up as a line "\ no line feed at end".
set -uo pipefail

executable=$1
case_file=$2
name=$(basename "$executable")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

setting() { sed -n "s/^# $1: //p" "$case_file" | head -n 1; }
eval "args=($(setting args))"
eval "environment=($(setting env))"
expected_status=$(setting status)
stdout_is=$(setting stdout-is)
extra_normalise=$(setting normalise)

awk -v out="$work/expected.out" -v err="$work/expected.err" '
  /^@@ stdout$/ { file = out; printf "" > out; next }
  /^@@ stderr$/ { file = err; printf "" > err; next }
  file != ""    { print > file }
' "$case_file"
touch "$work/expected.out" "$work/expected.err"

run() {
  (for variable in "${environment[@]}"; do export "$variable"; done
   exec -a "$name" "$executable" "${args[@]}") <&- 2>"$work/actual.err"
}
case $stdout_is in
  "") run >"$work/actual.out"; status=$? ;;
  closed) run >&-; status=$? ;;
  full) run >/dev/full; status=$? ;;
  broken-pipe)
    # The reader exits at once; wait for it so that every write fails.
    mkfifo "$work/pipe"
    (exec 0<"$work/pipe") &
    run >"$work/pipe"; status=$?
    wait ;;
  *) echo "unknown stdout-is: $stdout_is" >&2; exit 2 ;;
esac

normalise() {
  sed -E \
    -e 's/\([0-9]+\.[0-9]{2}s\)/(N.NNs)/g' \
    -e 's/\t *[0-9]+(\.[0-9]+)? ns\/op/\tNS ns\/op/g' \
    -e 's/^cpu: .+$/cpu: CPU/' \
    ${extra_normalise:+-e "$extra_normalise"} "$1"
  [[ -s $1 && $(tail -c 1 "$1" | od -An -c | tr -d ' ') != '\n' ]] &&
    printf '\n\\ no line feed at end\n'
}

failed=0
for stream in out err; do
  [[ $stream == out && -n $stdout_is ]] && continue
  normalise "$work/actual.$stream" >"$work/actual.$stream.norm"
  normalise "$work/expected.$stream" >"$work/expected.$stream.norm"
  if ! diff -u --label "expected std$stream" --label "actual std$stream" \
      "$work/expected.$stream.norm" "$work/actual.$stream.norm"; then
    failed=1
  fi
done
if [[ $status != "${expected_status:-0}" ]]; then
  echo "exit status: expected ${expected_status:-0}, got $status"
  failed=1
fi
exit $failed
