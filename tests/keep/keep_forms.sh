#!/usr/bin/env bash
# Compiles keep_forms.cpp against the public headers with each compiler at
# each optimisation level, and fails naming every pair that does not
# compile. A compiler that is not installed skips the case (status 77).
#
#   keep_forms.sh INCLUDE_DIR SOURCE COMPILER...
set -uo pipefail

include=$1
source=$2
shift 2
for compiler in "$@"; do
  if ! command -v "$compiler" >/dev/null; then
    echo "$compiler is not installed; the forms are not compiled with it"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for compiler in "$@"; do
  for level in -O0 -O1 -O2 -O3 -Os; do
    if "$compiler" -std=c++20 "$level" -Wall -Wextra -Werror -I"$include" \
        -c "$source" -o "$work/forms.o" 2>"$work/errors"; then
      echo "$compiler $level: compiles"
    else
      echo "$compiler $level: does not compile:"
      cat "$work/errors"
      failed=1
    fi
  done
done
exit $failed
