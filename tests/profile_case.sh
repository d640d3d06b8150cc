#!/usr/bin/env bash
# -test.cpuprofile. Its failures, on any machine: without perf on PATH the
# run fails naming the Debian package, and where perf cannot start (here a
# stand-in perf that fails as perf does when perf_event_open is refused) it
# fails with what perf said. Then, where perf can record here, the profile of
# real runs: of BenchmarkProfiled's calls (a probe, then the final call) and
# of BenchmarkProfiledLoop's batches (growing, under a duration), only the
# timed spans of the final call and of the final batch are sampled, and none
# of the set-up, the probe, the stopped timer, the first batch or what
# follows the timer or the loop. Each part spins in a function of its own
# (profile/profile_test.cpp); the counts are samples of perf's CPU clock,
# which only the parts' own running produces, whatever the load.
#
#   profile_case.sh EXECUTABLE
set -uo pipefail
executable=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
problem() { echo "$*"; failed=1; }
noise='/^testing: warning: timings may be noisy: /d'

# expect_failure NAME LINE ENV...: a run under ENV fails with status 1 and
# says LINE on standard error, and writes no profile.
expect_failure() {
  local name=$1 line=$2
  shift 2
  env "$@" "$executable" -test.bench=Profiled -test.benchtime=1x \
    -test.cpuprofile="$work/$name.prof" >/dev/null 2>"$work/$name.err"
  local status=$?
  ((status == 1)) || problem "$name: status $status, not 1"
  sed -i "$noise" "$work/$name.err"
  [[ $(cat "$work/$name.err") == "$line" ]] ||
    problem "$name: standard error was: $(cat "$work/$name.err")"
  [[ ! -e $work/$name.prof ]] || problem "$name: a profile was written"
}
expect_failure no-perf \
  'testing: -test.cpuprofile records with perf, which is not installed here (Debian package linux-perf)' \
  PATH=/nonexistent
mkdir "$work/refusing"
printf '#!/bin/sh\necho "Error:" >&2\necho "No permission to enable cpu-clock event." >&2\nexit 255\n' \
  >"$work/refusing/perf"
chmod +x "$work/refusing/perf"
expect_failure refused \
  'testing: -test.cpuprofile: perf record could not start: No permission to enable cpu-clock event.' \
  PATH="$work/refusing:$PATH"

if ! command -v perf >/dev/null; then
  echo "skipped the profiles: perf is not installed (Debian package linux-perf)"
  ((failed)) && exit 1
  exit 77
fi
if ! perf record -q -e cpu-clock -o "$work/probe.data" true >"$work/probe.err" 2>&1; then
  echo "skipped the profiles: perf cannot record here: $(head -3 "$work/probe.err" | tr '\n' ' ')"
  ((failed)) && exit 1
  exit 77
fi

# parts PROFILE: "part samples" for each Spin<part> the profile holds.
parts() {
  perf report -i "$1" --stdio --no-children -n --sort sym -g none 2>/dev/null |
    sed -nE 's/^ *[0-9.]+% +([0-9]+) +\[\.\] .*Spin<[^>]*[^0-9]([0-9]+)>.*$/\2 \1/p'
}
# check PROFILE TIMED ABSENT...: part TIMED was sampled, and none of ABSENT.
check() {
  local profile=$1 timed=$2
  shift 2
  parts "$profile" >"$work/parts"
  grep -q "^$timed [1-9]" "$work/parts" ||
    problem "$profile: no sample of part $timed: $(tr '\n' ' ' <"$work/parts")"
  for part in "$@"; do
    ! grep -q "^$part " "$work/parts" ||
      problem "$profile: part $part was sampled: $(tr '\n' ' ' <"$work/parts")"
  done
}

"$executable" -test.bench='^BenchmarkProfiled$' -test.benchtime=1000x -test.cpu=1 \
  -test.cpuprofile="$work/calls.prof" >"$work/calls.out" 2>&1 ||
  problem "the run of calls failed: $(cat "$work/calls.out")"
check "$work/calls.prof" 4 1 2 3 5
"$executable" -test.bench='^BenchmarkProfiledLoop$' -test.benchtime=0.5s -test.cpu=1 \
  -test.cpuprofile="$work/loop.prof" >"$work/loop.out" 2>&1 ||
  problem "the run of the loop failed: $(cat "$work/loop.out")"
check "$work/loop.prof" 8 6 7 9
exit $failed
