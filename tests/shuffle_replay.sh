#!/usr/bin/env bash
# -test.shuffle=on prints its seed on the first line, and a run given that
# seed replays the same order.
#
#   shuffle_replay.sh EXECUTABLE
set -uo pipefail

executable=$1
order() { grep -E '^(=== RUN|--- |Benchmark[A-Za-z]*$)' | sed -E 's/ \(.*\)$//'; }
flags=(-test.v -test.bench . -test.benchtime 1x -test.cpu 1)

first=$("$executable" -test.shuffle=on "${flags[@]}") || exit 1
seed_line=$(head -n 1 <<<"$first")
if [[ ! $seed_line =~ ^-test\.shuffle\ (-?[0-9]+)$ ]]; then
  echo "first line is not the seed: $seed_line"
  exit 1
fi
seed=${BASH_REMATCH[1]}
replay=$("$executable" -test.shuffle="$seed" "${flags[@]}") || exit 1
if [[ $(head -n 1 <<<"$replay") != "$seed_line" ]]; then
  echo "the replay printed another seed: $(head -n 1 <<<"$replay")"
  exit 1
fi
if ! diff -u --label "order with -test.shuffle=on" --label "order with -test.shuffle=$seed" \
    <(order <<<"$first") <(order <<<"$replay"); then
  exit 1
fi
[[ -n $(order <<<"$first") ]] || { echo "nothing ran"; exit 1; }
