#!/usr/bin/env bash
# Builds the harness's fuzz targets and fuzzes each one, for CI.
#
#   fuzz/run.sh [DURATION]      (default 30s)
#
# The targets are one suite, harness-fuzz.test, built with clang and the
# address and undefined-behaviour sanitizers in build/fuzz, so that any
# report of theirs fails the input. Each target first replays its seeds and
# corpus (fuzz/testdata/fuzz/TARGET/), as every ordinary run does, then is
# fuzzed with -test.fuzz for DURATION more, with its dictionary
# (fuzz/testdata/fuzz/TARGET.dict). The targets run at once, one process
# each. The inputs the engine finds interesting go to a cache under
# build/fuzz/cache; an input that fails a target is minimised and written to
# fuzz/testdata/fuzz/TARGET/, where the next ordinary run replays it, and
# the script exits with status 1 once every target has finished.
set -euo pipefail

duration=${1:-30s}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/fuzz
targets=(FuzzCommandLine FuzzDuration FuzzQuote FuzzPattern)

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DORVANE_WARNINGS_AS_ERRORS=ON -DORVANE_BUILD_FUZZERS=ON \
  -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_EXAMPLES=OFF \
  -DORVANE_BUILD_TOOLS=OFF -DORVANE_COUNT_ALLOCS=OFF >/dev/null
cmake --build "$build" --target harness-fuzz.test
suite=$build/fuzz/harness-fuzz.test

run_target() {
  "$suite" -test.fuzz="^$1\$" -test.fuzztime="$duration" \
    -test.fuzzcachedir="$build/cache" >"$build/$1.log" 2>&1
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
    echo "$target: $(grep '^fuzz: ' "$build/$target.log" | tail -n 1)"
  else
    failed=1
    echo "$target: FAILED; its log, $build/$target.log, ends:" >&2
    tail -n 40 "$build/$target.log" >&2
  fi
done
exit $failed
