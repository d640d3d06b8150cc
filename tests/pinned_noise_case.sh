#!/usr/bin/env bash
# The load warning of a pinned process judges the processors it is pinned
# to, not the whole machine's load average. The case makes its own load:
# busy loops pinned to one processor, enough of them to lift the load
# average above 1. A run pinned to that processor is warned that it was
# busy; a run pinned to an idle processor of the now loaded machine gets no
# load warning. Where no processor is idle (a machine busy with other work)
# that half cannot be shown and the case says so and skips.
#
#   pinned_noise_case.sh EXECUTABLE
set -uo pipefail
executable=$1
work=$(mktemp -d)
loops=()
cleanup() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
problem() { echo "$*"; failed=1; }

mapfile -t cpus < <(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); ++c) print c }')
if ((${#cpus[@]} < 2)); then
  echo "skipped: the case needs two processors, the process may use ${#cpus[@]}"
  exit 77
fi
loaded=${cpus[0]}

# The busy share, in percent, of each processor given over half a second.
busy_shares() {
  local pattern
  pattern=$(printf '^cpu%s |' "$@")
  pattern=${pattern%|}
  grep -E "$pattern" /proc/stat >"$work/before"
  sleep 0.5
  grep -E "$pattern" /proc/stat >"$work/after"
  paste -d' ' "$work/before" "$work/after" | awk '{
    b1 = $2 + $3 + $4 + $7 + $8 + $9; t1 = b1 + $5 + $6
    n = NF / 2
    b2 = $(n+2) + $(n+3) + $(n+4) + $(n+7) + $(n+8) + $(n+9)
    t2 = b2 + $(n+5) + $(n+6)
    printf "%s %d\n", substr($1, 4), (t2 > t1 ? 100 * (b2 - b1) / (t2 - t1) : 0)
  }'
}

for _ in 1 2 3 4 5 6 7 8; do
  taskset -c "$loaded" bash -c 'while :; do :; done' &
  loops+=($!)
done
# The one-minute load average follows eight runnable loops within seconds.
for _ in $(seq 60); do
  awk '{ exit !($1 > 1.5) }' /proc/loadavg && break
  sleep 0.5
done
awk '{ exit !($1 > 1.5) }' /proc/loadavg ||
  problem "the load average stayed at $(cut -d' ' -f1 /proc/loadavg)"

args=(-test.run='^$' -test.bench=StoppedTimer -test.benchtime=1x)
load_warning='^testing: warning: timings may be noisy: (the load average|the 1 processor the process is pinned to)'

taskset -c "$loaded" "$executable" "${args[@]}" >/dev/null 2>"$work/busy.err" ||
  problem "the run pinned to the busy processor failed"
grep -qE '^testing: warning: timings may be noisy: the 1 processor the process is pinned to was [0-9]+% busy over 200 ms$' \
  "$work/busy.err" ||
  problem "pinned to the busy processor $loaded, no warning that it was busy: $(cat "$work/busy.err")"
grep -q 'the load average' "$work/busy.err" &&
  problem "a pinned run judged the machine's load average: $(cat "$work/busy.err")"

idle=$(busy_shares "${cpus[@]:1}" | sort -k2,2n | head -1)
if ((${idle#* } > 10)); then
  echo "the busy processor was reported; no processor is idle here" \
    "(the least busy, cpu${idle% *}, was ${idle#* }% busy), so the idle half is skipped"
  ((failed)) && exit 1
  exit 77
fi
# Other tests may start on that processor meanwhile (ctest -j on a pinned
# pair): its share is measured again around the run, and a processor that did
# not stay idle shows nothing either way.
busy_shares "${idle% *}" >"$work/during" &
watcher=$!
taskset -c "${idle% *}" "$executable" "${args[@]}" >/dev/null 2>"$work/idle.err" ||
  problem "the run pinned to the idle processor failed"
wait "$watcher"
during=$(cut -d' ' -f2 "$work/during")
if grep -qE "$load_warning" "$work/idle.err"; then
  if ((during > 25)); then
    echo "processor ${idle% *} became ${during}% busy during the run, so the idle half is skipped"
    ((failed)) && exit 1
    exit 77
  fi
  problem "pinned to the idle processor ${idle% *} at load average $(cut -d' ' -f1 /proc/loadavg), a load warning: $(cat "$work/idle.err")"
fi
exit $failed
