#!/usr/bin/env bash
# Compiles each public header alone, as the first and only include of a file,
# with each compiler given, and fails naming the header, the compiler and the
# include chain whenever one of them pulls in a standard header that every
# test file would then pay for: the strings, the containers, the streams,
# the function wrappers and <utility> (whose std::pair a test file that wants
# it includes itself). fuzz.h is left out: a fuzz target includes it on
# purpose, and its arguments are the standard strings and byte vectors. A
# header that does not compile alone fails too. A compiler that is not
# installed skips the case (status 77).
#
#   standard_includes.sh INCLUDE_DIR COMPILER...
set -uo pipefail

include=$1
shift
readonly kHeavy=(string string_view span vector utility sstream ostream
                 istream iostream functional memory algorithm atomic map
                 tuple optional variant)

for compiler in "$@"; do
  if ! command -v "$compiler" >/dev/null; then
    echo "$compiler is not installed; the headers are not compiled with it"
    exit 77
  fi
done

heavy_pattern="/($(IFS='|'; echo "${kHeavy[*]}"))\$"
failed=0
for compiler in "$@"; do
  for header in "$include"/harness/*.h; do
    name=harness/${header##*/}
    [[ $name == harness/fuzz.h ]] && continue
    # -H prints each include on standard error, one dot per level of nesting.
    if ! tree=$(echo "#include \"$name\"" |
        "$compiler" -std=c++20 -I"$include" -H -fsyntax-only -x c++ - 2>&1); then
      echo "$compiler: $name does not compile alone:"
      printf '%s\n' "$tree" | grep -v '^\.' | head -n 20
      failed=1
      continue
    fi
    chain=()
    while read -r dots path; do
      [[ $dots =~ ^\.+$ ]] || continue
      chain=("${chain[@]:0:$((${#dots} - 1))}" "$path")
      if [[ $path =~ $heavy_pattern ]]; then
        echo "$compiler: $name includes <${BASH_REMATCH[1]}>: ${chain[*]}"
        failed=1
      fi
    done <<<"$tree"
  done
done
exit $failed
