#!/usr/bin/env bash
# Compiles each source given (the uses_*.cpp of this folder, and the sources
# the documentation quotes) against the public headers as ordinary -I
# headers, with the strict warnings a project may build with, as errors,
# under each compiler at -O0 and -O2 (some warnings need the optimiser's analysis);
# fails naming every source, compiler and level that draws a warning. A
# compiler that is not installed skips the case (status 77).
#
#   strict_headers.sh INCLUDE_DIR COMPILER... -- SOURCE...
set -uo pipefail

include=$1
shift
compilers=()
while (($#)) && [[ $1 != -- ]]; do
  compilers+=("$1")
  shift
done
shift
sources=("$@")
for compiler in "${compilers[@]}"; do
  if ! command -v "$compiler" >/dev/null; then
    echo "$compiler is not installed; the headers are not compiled with it"
    exit 77
  fi
done

readonly kWarnings=(-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion
                    -Wshadow -Wold-style-cast -Wnon-virtual-dtor -Werror)
readonly kJobs=4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# compile COMPILER LEVEL SOURCE OUT: writes the outcome's report to OUT and
# its status to OUT.status.
compile() {
  local compiler=$1 level=$2 source=$3 out=$4
  local flags=("${kWarnings[@]}")
  # -Weffc++ is g++'s alone.
  if "$compiler" --version | grep -q 'Free Software Foundation'; then
    flags+=(-Weffc++)
  fi
  if "$compiler" -std=c++20 "$level" "${flags[@]}" \
      -I"$include" -I"$(dirname "$source")" -c "$source" -o "$out.o" \
      2>"$out.errors"; then
    echo "$compiler $level $source: clean" >"$out"
    echo 0 >"$out.status"
  else
    { echo "$compiler $level $source: warnings:"; cat "$out.errors"; } >"$out"
    echo 1 >"$out.status"
  fi
}

runs=()
for compiler in "${compilers[@]}"; do
  for source in "${sources[@]}"; do
    for level in -O0 -O2; do
      out="$work/${#runs[@]}"
      runs+=("$out")
      while (($(jobs -rp | wc -l) >= kJobs)); do wait -n; done
      compile "$compiler" "$level" "$source" "$out" &
    done
  done
done
wait

failed=0
for out in "${runs[@]}"; do
  cat "$out"
  (($(<"$out.status") == 0)) || failed=1
done
exit $failed
