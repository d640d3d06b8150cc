#!/usr/bin/env bash
# Prints a run report of LINES result lines (default 100000) spread over
# BENCHMARKS benchmarks (default 8), with the header, -test.benchmem columns
# and noisy timings, as a long run of `-test.count` would print them.
#
#   generate_report.sh [LINES [BENCHMARKS [SEED]]]
set -euo pipefail
lines=${1:-100000}
benchmarks=${2:-8}
seed=${3:-1}
awk -v lines="$lines" -v benchmarks="$benchmarks" -v seed="$seed" 'BEGIN {
  srand(seed)
  print "os: linux"
  print "arch: amd64"
  print "pkg: example.org/generated"
  print "cpu: Generated CPU"
  for (i = 0; i < lines; i++) {
    b = i % benchmarks
    ns = (b + 1) * (1 + 0.1 * rand())
    printf "BenchmarkGenerated%d-8\t%8d\t%14.3f ns/op\t%8d B/op\t%8d allocs/op\n",
           b, 1000000, ns, b * 8, b % 3
  }
  print "PASS"
}'
