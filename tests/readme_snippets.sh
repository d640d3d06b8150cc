#!/usr/bin/env bash
# Checks that the README quotes example code exactly as it is built and run.
#
#   readme_snippets.sh README SOURCE...
#
# Each source marks the parts the README quotes with a line
# "// readme-begin NAME" before and "// readme-end NAME" after ("#" instead
# of "//" in CMake files); the lines in between must appear in the README as
# they are, one after another.
set -uo pipefail

readme=$1
shift
text=$(<"$readme")
failed=0
for source in "$@"; do
  mark='//'
  [[ $source == *.cmake || $(basename "$source") == CMakeLists.txt ]] && mark='#'
  names=$(sed -n "s|^$mark readme-begin \\(.*\\)\$|\\1|p" "$source")
  if [[ -z $names ]]; then
    echo "$source: no readme-begin mark"
    failed=1
  fi
  for name in $names; do
    snippet=$(sed -n "\\|^$mark readme-begin $name\$|,\\|^$mark readme-end $name\$|p" \
      "$source" | sed '1d;$d')
    if [[ -z $snippet ]]; then
      echo "$source: the part \"$name\" is empty or not closed"
      failed=1
    elif [[ $text != *"$snippet"* ]]; then
      echo "$readme does not quote the part \"$name\" of $source as it is:"
      printf '%s\n' "$snippet"
      failed=1
    fi
  done
done
exit $failed
