#!/usr/bin/env bash
# Builds the fuzz targets and runs each one, for CI.
#
#   fuzz/run.sh [SECONDS]      (default 30)
#
# Each target first runs every input of its seed corpus (fuzz/corpus/TARGET),
# then fuzzes for SECONDS more, with its dictionary (fuzz/TARGET.dict). The
# targets run at once, one process each. New inputs go to a scratch corpus
# under build/fuzz, so the seed corpus in the tree stays as it was; an input
# that breaks a target is kept as build/fuzz/artifacts/TARGET-crash-*, and
# the script exits with status 1 once every target has finished.
set -euo pipefail

seconds=${1:-30}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/fuzz
targets=(command_line_fuzzer duration_fuzzer quote_fuzzer pattern_fuzzer)

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_WARNINGS_AS_ERRORS=ON -DORVANE_BUILD_FUZZERS=ON \
  -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

mkdir -p "$build/artifacts"
run_target() {
  local target=$1
  local fuzzer=$build/fuzz/$target
  local seeds=$root/fuzz/corpus/$target
  local scratch=$build/scratch/$target
  local log=$build/$target.log
  mkdir -p "$scratch"
  {
    "$fuzzer" -runs=0 "$seeds" &&
      "$fuzzer" -max_total_time="$seconds" -dict="$root/fuzz/$target.dict" \
        -artifact_prefix="$build/artifacts/$target-" "$scratch" "$seeds"
  } >"$log" 2>&1
}

pids=()
for target in "${targets[@]}"; do
  run_target "$target" &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$target: $(grep -E '^(#[0-9]+.*DONE|Done)' "$build/$target.log" | tail -n 2 | tr '\n' ' ')"
  else
    failed=1
    echo "$target: FAILED; its log, $build/$target.log, ends:" >&2
    tail -n 40 "$build/$target.log" >&2
  fi
done
exit $failed
