#!/usr/bin/env bash
# Checks that the documentation quotes example code exactly as it is built
# and run.
#
#   readme_snippets.sh ROOT SOURCE...
#
# The documentation is ROOT/README.md and every ROOT/docs/*.md. Each source
# marks the parts it quotes with a line "// readme-begin NAME" before and
# "// readme-end NAME" after ("#" instead of "//" in CMake files); the lines
# in between must appear in one of the documents as they are, one after
# another. Every ```cpp block of every document must be one of those parts
# whole, so that no C++ example is left that nothing compiles.
set -uo pipefail

root=$1
shift
documents=("$root/README.md" "$root"/docs/*.md)
failed=0

declare -A text
for document in "${documents[@]}"; do
  if [[ ! -f $document ]]; then
    echo "$document: no such document"
    failed=1
    continue
  fi
  text[$document]=$(<"$document")
done

parts=()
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
      continue
    fi
    parts+=("$snippet")
    quoted=0
    for document in "${!text[@]}"; do
      [[ ${text[$document]} == *"$snippet"* ]] && quoted=1
    done
    if ((!quoted)); then
      echo "no document quotes the part \"$name\" of $source as it is:"
      printf '%s\n' "$snippet"
      failed=1
    fi
  done
done

# block DOCUMENT INDEX: the INDEX-th (from 1) ```cpp block of DOCUMENT.
block() {
  awk -v want="$2" '
    !inside && $0 == "```cpp" { inside = 1; count++; next }
    inside && $0 == "```" { inside = 0; if (count == want) exit; next }
    inside && count == want { print }
  ' "$1"
}
for document in "${documents[@]}"; do
  [[ -f $document ]] || continue
  blocks=$(grep -c '^```cpp$' "$document")
  for ((index = 1; index <= blocks; ++index)); do
    code=$(block "$document" "$index")
    found=0
    for part in "${parts[@]}"; do
      [[ $code == "$part" ]] && found=1 && break
    done
    if ((!found)); then
      echo "$document: C++ block $index is no marked part of a source given:"
      printf '%s\n' "$code"
      failed=1
    fi
  done
done
exit $failed
