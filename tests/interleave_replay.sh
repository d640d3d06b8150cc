#!/usr/bin/env bash
# -test.benchinterleave=on prints its seed first; a run given that seed
# measures in the same order, and either run measures exactly what a run
# without the flag does, each measurement with its own result line.
#
#   interleave_replay.sh EXECUTABLE
set -uo pipefail
executable=$1
order() { grep -E '^Benchmark' | cut -f1 | sed -E 's/ +$//'; }
flags=(-test.run='^$' -test.bench='Bytes|Metrics|StoppedTimer' -test.benchtime=1x
       -test.cpu=1,2 -test.count=3)

first=$("$executable" -test.benchinterleave=on "${flags[@]}" 2>/dev/null) || exit 1
seed_line=$(head -n 1 <<<"$first")
if [[ ! $seed_line =~ ^-test\.benchinterleave\ (-?[0-9]+)$ ]]; then
  echo "first line is not the seed: $seed_line"
  exit 1
fi
seed=${BASH_REMATCH[1]}
replay=$("$executable" -test.benchinterleave="$seed" "${flags[@]}" 2>/dev/null) || exit 1
[[ $(head -n 1 <<<"$replay") == "$seed_line" ]] ||
  { echo "the replay printed another seed: $(head -n 1 <<<"$replay")"; exit 1; }
diff -u --label "order with -test.benchinterleave=on" \
  --label "order with -test.benchinterleave=$seed" \
  <(order <<<"$first") <(order <<<"$replay") || exit 1
plain=$("$executable" "${flags[@]}" 2>/dev/null) || exit 1
diff -u --label "measurements without the flag, sorted" \
  --label "measurements interleaved, sorted" \
  <(order <<<"$plain" | sort) <(order <<<"$first" | sort) || exit 1
[[ $(order <<<"$first" | wc -l) -eq 18 ]] ||
  { echo "expected 18 measurements: $first"; exit 1; }
