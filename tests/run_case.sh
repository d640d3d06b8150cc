#!/usr/bin/env bash
# Runs one process-test case and compares what the program did with it.
#
#   run_case.sh EXECUTABLE CASE-FILE [EXTRA-ARG...]
#
# Extra arguments go after the case's own: a run that must report exactly
# what the case expects under other flags (-test.isolate) shares its file.
#
# The case file is read as case_file.sh describes; besides args, env and
# status, this runner reads:
#
#   # stdout-is: closed | full | broken-pipe  (optional; output not compared)
#   # normalise: s/after [0-9]+ms/after Nms/    (optional sed expression for a
#                                               timing this case prints)
#
# Before comparing, only what varies between runs is normalised: test
# durations "(1.23s)" become "(N.NNs)", ns/op figures and their padding
# become "\tNS ns/op", and the "cpu: " line's value becomes CPU; the noise
# warnings go (case_drop_noise). A missing final line feed shows up as a line
# "\ no line feed at end".
set -uo pipefail

executable=$1
case_file=$2
shift 2
extra_args=("$@")
source "$(dirname "$0")/case_file.sh"

stdout_is=$(setting stdout-is)
extra_normalise=$(setting normalise)

case $stdout_is in
  "") case_run >"$work/actual.out"; status=$? ;;
  closed) case_run >&-; status=$? ;;
  full) case_run >/dev/full; status=$? ;;
  broken-pipe)
    # The reader exits at once; wait for it so that every write fails.
    mkfifo "$work/pipe"
    (exec 0<"$work/pipe") &
    case_run >"$work/pipe"; status=$?
    wait ;;
  *) echo "unknown stdout-is: $stdout_is" >&2; exit 2 ;;
esac
case_drop_noise "$work/actual.err"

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
  case_diff "$stream" "$work/expected.$stream.norm" \
    "$work/actual.$stream.norm" || failed=1
done
case_check_status "$status" || failed=1
exit $failed
