#!/usr/bin/env bash
# Fails naming each static table of the library that would cost every run a
# page fault or more for nothing: one of 4 KiB or more in .data, where it
# takes room in the executable and its pages are copied when a neighbour is
# written (a member default that is not zero puts a whole table there), and,
# with "apart", one of 4 KiB or more among the small zeroed variables of
# .bss instead of apart from them (HARNESS_LARGE_TABLE,
# harness/src/platform/large_table.h), where it spreads the variables a run
# writes over more pages.
#
#   large_tables.sh ARCHIVE [apart]
set -uo pipefail

archive=$1
apart=${2:-}
readonly kLargest=4096

# objdump -t prints, per symbol: value, flags, section, size, name; an
# archive's members are headed "In archive ...:" and "NAME:     file format".
report=$(objdump -t "$archive") || { echo "objdump cannot read $archive"; exit 1; }
found=$(perl -ne '
  BEGIN { ($largest, $apart) = (shift, shift) }
  if (/^(\S+):\s+file format /) { $member = $1; next }
  next unless /^[0-9a-f]+ .{7} (\S+)\s+([0-9a-f]+) (\S+)$/;
  my ($section, $size, $name) = ($1, hex $2, $3);
  # Names that begin with "__" belong to the implementation: a sanitizer
  # describes there the globals and types it checks.
  next if $size < $largest || $name =~ /^__/;
  if ($section =~ /^\.data($|\.)/ && $section !~ /^\.data\.rel\.ro/) {
    print "$member: $name, $size bytes, in $section\n";
  } elsif ($apart ne "" && $section =~ /^\.bss($|\.)/) {
    print "$member: $name, $size bytes, in $section among the small variables\n";
  }' "$kLargest" "$apart" <<<"$report" | c++filt) ||
  { echo "the symbols of $archive could not be read"; exit 1; }
if [[ -n $found ]]; then
  echo "static tables that every run pays pages for:"
  echo "$found"
  exit 1
fi
